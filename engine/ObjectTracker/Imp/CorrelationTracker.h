#pragma once

#include <cstddef>
#include <vector>

#include <dlib/geometry/drectangle.h>
#include <dlib/image_processing.h>
#include <opencv2/core/mat.hpp>

#include "KetrelTrackerTypes.h"

// One followed object of the correlation tracker.
struct CorrelationTrackerParameter {
  dlib::correlation_tracker tracker;
  dlib::drectangle rect;
  int id = -1;
  bool started = false;
  double confidence = 100.0;
};

// Follows each object with its own correlation filter (with scale estimation in mode 0). Works
// in the pool's working-size pixels and leaves the panorama seam to its caller. Not thread-safe.
class CorrelationTracker {
 public:
  CorrelationTracker() = default;
  virtual ~CorrelationTracker() = default;

  bool AddTracker(rect r, int id);
  bool RemoveTracker(int id);
  // Moves every object onto `image`: the 8-bit gray plane in mode 0, the 8-bit BGR plane in any
  // other mode. An empty image or one of the wrong type moves nothing and returns false.
  bool UpdateImage(const cv::Mat& image);
  size_t GetTrackingObjSize() const { return objects_.size(); }
  bool GetTrackingObj(size_t index, rect& r, double& confidence, int& id) const;
  bool Init(Ketrel_Track_Mode mode, bool is_360);

  // The filter every object starts with.
  static dlib::correlation_tracker MakeFilter();

 private:
  template <class Image>
  void UpdateObjects(const Image& image, long columns, long rows, bool estimate_scale);

  std::vector<CorrelationTrackerParameter> objects_;
  Ketrel_Track_Mode mode_ = 0;
};
