#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "KetrelTrackerTypes.h"
#include "ObjectTracker/Imp/TrackerImp.h"

// One followed rectangle of the optical-flow tracker.
struct OpticalFlowTrackerParameter {
  OpticalFlowTrackerParameter();

  std::vector<cv::Point2f> points;
  cv::Rect2f rect;
  std::vector<cv::Point2f> motions;
  std::vector<double> magnitudes;
  float vertical_carry = 0.0f;
  int id = -1;
};

// Moves each rectangle by the dominant motion of the corners inside it: corners found afresh on
// the previous frame every time, followed with pyramidal Lucas-Kanade flow, slow and outlying
// motions dropped, the rest split by 2-means and the larger cluster's centre taken. Rectangles
// keep their size and wrap at the panorama seam. Not thread-safe.
class OpticalFlowTracker : public TrackerImp {
 public:
  // A corner search: where, and how many corners at most.
  struct SearchArea {
    cv::Rect area;
    int count = 0;
    bool operator==(const SearchArea&) const = default;
  };

  OpticalFlowTracker() = default;
  ~OpticalFlowTracker() override = default;

  bool AddTracker(rect r, int id) override;
  bool RemoveTracker(int id) override;
  bool UpdateFrame(std::shared_ptr<VideoFrame> current, std::shared_ptr<VideoFrame> previous,
                   bool is_360) override;

  // `current` and `previous` are the 8-bit gray planes of two frames of one size. With no
  // previous plane nothing moves (true); with no corner in any rectangle nothing moves (false).
  bool UpdateImages(const cv::Mat& current, const cv::Mat& previous, bool is_360);
  size_t GetTrackingObjSize() override { return objects_.size(); }
  bool GetTrackingObj(size_t index, rect& r, double& confidence, int& id) override;
  bool Init(Ketrel_Track_Mode mode, bool is_360) override;

  // Panorama width: the pool's working-width cap.
  int PanoramaWidth() const { return is_360_ ? 1760 : 1920; }

  // The corner searches for `r` on a panorama of width `panorama_width`, split at the seam, in
  // search order and before they are cut to the image.
  static std::vector<SearchArea> SearchAreas(const cv::Rect2f& r, int panorama_width, int count);
  // Moves `object` by `motion`: x wraps (panorama) or is held inside [0, W - width] (flat); the
  // part of a vertical move cut off at the top or bottom edge is carried into the next move.
  static void MoveObject(OpticalFlowTrackerParameter& object, cv::Point2f motion, int panorama_width,
                         int rows, bool is_360);
  // The motion of the larger cluster of consistently moving points, (0, 0) when there is none.
  static cv::Point2f DominantMotion(const OpticalFlowTrackerParameter& object, int& cluster_0_size,
                                    int& cluster_1_size);

 private:
  static bool _get_good_features(const cv::Mat& gray, cv::Rect area,
                                 std::vector<cv::Point2f>& points, int count);
  bool _supply_corners(const cv::Mat& gray, OpticalFlowTrackerParameter& object, int count) const;

  std::vector<OpticalFlowTrackerParameter> objects_;
  Ketrel_Track_Mode mode_ = 1;
  bool is_360_ = false;
  // Scratch kept between frames so that a warm tracker allocates nothing.
  std::vector<cv::Point2f> all_points_;
  std::vector<cv::Point2f> next_points_;
  std::vector<int> owners_;
  std::vector<unsigned char> status_;
  std::vector<float> errors_;
};
