#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <dlib/geometry/drectangle.h>
#include <dlib/image_processing.h>
#include <opencv2/core/mat.hpp>

#include "KetrelTrackerTypes.h"
#include "ObjectTracker/Imp/HelperThread.h"
#include "ObjectTracker/Imp/TrackerImp.h"

// One followed object of the correlation tracker.
struct CorrelationTrackerParameter {
  dlib::correlation_tracker tracker;
  dlib::drectangle rect;
  int id = -1;
  bool started = false;
  double confidence = 100.0;
};

// Follows each object with its own correlation filter (with scale estimation in mode 0). Works
// in the pool's working-size pixels and leaves the panorama seam to its caller. Not thread-safe:
// one caller at a time; an update with several objects moves half of them on a helper thread.
class CorrelationTracker : public TrackerImp {
 public:
  // Fewer objects than this are all moved on the calling thread.
  static constexpr size_t kSplitFrom = 2;

  CorrelationTracker() = default;
  ~CorrelationTracker() override = default;

  // Threads an update uses: 1 or 2 (the default); other values are clamped.
  void SetThreadCount(int count) { thread_count_ = count < 2 ? 1 : 2; }
  int thread_count() const { return thread_count_; }

  bool AddTracker(rect r, int id) override;
  bool RemoveTracker(int id) override;
  bool UpdateFrame(std::shared_ptr<VideoFrame> current, std::shared_ptr<VideoFrame> previous,
                   bool is_360) override;

  // Moves every object onto `image`: the 8-bit gray plane in mode 0, the 8-bit BGR plane in any
  // other mode. An empty image or one of the wrong type moves nothing and returns false.
  bool UpdateImage(const cv::Mat& image);
  size_t GetTrackingObjSize() override { return objects_.size(); }
  bool GetTrackingObj(size_t index, rect& r, double& confidence, int& id) override;
  bool Init(Ketrel_Track_Mode mode, bool is_360) override;

  // The filter every object starts with.
  static dlib::correlation_tracker MakeFilter();
  // Asked between objects during an update, from both of its threads; true leaves the remaining
  // objects where they are, so that an owner being stopped is not held up by a long list.
  void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

 private:
  template <class Image>
  void UpdateObjects(const Image& image, long columns, long rows, bool estimate_scale);
  // Moves objects first, first + step, ... .
  template <class Image>
  void UpdateRange(const Image& image, long columns, long rows, bool estimate_scale, size_t first, size_t step);

  std::vector<CorrelationTrackerParameter> objects_;
  Ketrel_Track_Mode mode_ = 0;
  std::function<bool()> cancelled_;
  int thread_count_ = 2;
  std::unique_ptr<HelperThread> helper_;
};
