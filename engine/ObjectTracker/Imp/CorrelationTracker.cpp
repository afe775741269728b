#include "ObjectTracker/Imp/CorrelationTracker.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <dlib/opencv/cv_image.h>

#include "FrameManager/VideoFrame.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

constexpr double kStartConfidence = 100.0;

// dlib asserts on an empty rectangle, and a second failed assertion in one process aborts it, so
// rectangles dlib would refuse are refused here first, exactly as a throwing call is handled.
bool Trackable(const dlib::drectangle& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
         std::isfinite(r.bottom()) && !r.is_empty();
}

// The rect as the restart warning shows it: left, top, the filter's row span, bottom.
void LogRestart(const char* format, size_t index, const dlib::drectangle& r) {
  const double span = r.is_empty() ? 0.0 : r.bottom() - r.top() + 1.0;
  char buffer[kLogBufferSize];
  GenerateDebugLogString(buffer, sizeof(buffer), format, static_cast<int>(index), r.left(), r.top(),
                         span, r.bottom());
  LogMessage(__FILE__, "UpdateFrame", __LINE__, LS_WARNING).stream() << buffer;
}

}  // namespace

dlib::correlation_tracker CorrelationTracker::MakeFilter() {
  return dlib::correlation_tracker(5, 5, 23, 0.001, 0.025, 0.001, 0.025, 1.02);
}

bool CorrelationTracker::AddTracker(rect r, int id) {
  CorrelationTrackerParameter object{MakeFilter(), {}, id, false, kStartConfidence};
  const float right = r.x + r.width;
  const float bottom = r.y + r.height;
  object.rect = dlib::drectangle(r.x, r.y, right, bottom);
  objects_.push_back(std::move(object));
  return true;
}

bool CorrelationTracker::RemoveTracker(int id) {
  const auto it = std::find_if(objects_.begin(), objects_.end(),
                               [id](const CorrelationTrackerParameter& o) { return o.id == id; });
  if (it != objects_.end()) objects_.erase(it);
  return true;
}

bool CorrelationTracker::GetTrackingObj(size_t index, rect& r, double& confidence, int& id) {
  if (index >= objects_.size()) return false;
  const CorrelationTrackerParameter& object = objects_[index];
  r.x = static_cast<float>(object.rect.left());
  r.y = static_cast<float>(object.rect.top());
  r.width = static_cast<float>(object.rect.right() - object.rect.left());
  r.height = static_cast<float>(object.rect.bottom() - object.rect.top());
  confidence = object.confidence;
  id = object.id;
  return true;
}

bool CorrelationTracker::Init(Ketrel_Track_Mode mode, bool /*is_360*/) {
  mode_ = mode;
  return true;
}

bool CorrelationTracker::UpdateImage(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U) return false;
  if (mode_ == 0) {
    if (image.channels() != 1) return false;
    UpdateObjects(dlib::cv_image<unsigned char>(image), image.cols, image.rows, true);
  } else {
    if (image.channels() != 3) return false;
    UpdateObjects(dlib::cv_image<dlib::bgr_pixel>(image), image.cols, image.rows, false);
  }
  return true;
}

template <class Image>
void CorrelationTracker::UpdateObjects(const Image& image, long columns, long rows,
                                       bool estimate_scale) {
  // Every object is moved on its own filter and touches nothing of the others, so the objects
  // are spread over two threads (alternate ones, as neighbours cost alike) with the same results.
  struct Share {
    CorrelationTracker* tracker;
    const Image* image;
    long columns, rows;
    bool estimate_scale;
  };
  Share share{this, &image, columns, rows, estimate_scale};
  const auto helper_part = [](void* context) {
    auto* s = static_cast<Share*>(context);
    s->tracker->UpdateRange(*s->image, s->columns, s->rows, s->estimate_scale, 1, 2);
  };
  if (thread_count_ < 2 || objects_.size() < kSplitFrom) {
    UpdateRange(image, columns, rows, estimate_scale, 0, 1);
    return;
  }
  if (!helper_) helper_ = std::make_unique<HelperThread>();
  if (!helper_->Start(helper_part, &share)) {
    UpdateRange(image, columns, rows, estimate_scale, 0, 1);
    return;
  }
  UpdateRange(image, columns, rows, estimate_scale, 0, 2);
  helper_->Wait();
}

template <class Image>
void CorrelationTracker::UpdateRange(const Image& image, long columns, long rows, bool estimate_scale,
                                     size_t first, size_t step) {
  for (size_t i = first; i < objects_.size(); i += step) {
    if (cancelled_ && cancelled_()) return;
    CorrelationTrackerParameter& object = objects_[i];
    const dlib::drectangle kept = object.rect;
    dlib::drectangle moved = kept;
    double confidence = kStartConfidence;
    bool update = object.started;
    if (!object.started) {
      try {
        if (!Trackable(kept)) throw std::invalid_argument("empty rectangle");
        object.tracker.start_track(image, kept);
        object.started = true;
      } catch (...) {
        // dlib refuses an empty rectangle; the next frame tries again from the same place.
        object.tracker = MakeFilter();
        LogRestart("exception in tracker[%d].start_track(), rect: %f, %f, %f, %f, restart tracker\n",
                   i, kept);
      }
      // Without scale estimation the filter is also updated on the frame it starts on.
      update = object.started && !estimate_scale;
    }
    if (update) {
      try {
        const dlib::drectangle guess = object.tracker.get_position();
        if (!Trackable(guess)) throw std::invalid_argument("empty rectangle");
        confidence = estimate_scale ? object.tracker.update(image, guess)
                                    : object.tracker.update_noscale(image, guess);
        moved = object.tracker.get_position();
      } catch (...) {
        object.tracker = MakeFilter();
        object.started = false;
        confidence = kStartConfidence;
        moved = kept;
        LogRestart("exception in tracker[%d].update(), rect: %f, %f, %f, %f, restart tracker\n", i,
                   kept);
      }
    }
    const double right = moved.right() < columns ? moved.right() : static_cast<double>(columns - 1);
    const double bottom = moved.bottom() < rows ? moved.bottom() : static_cast<double>(rows - 1);
    const dlib::drectangle clamped(std::max(0.0, moved.left()), std::max(0.0, moved.top()), right, bottom);
    if (!Trackable(clamped) || !std::isfinite(confidence)) {
      // The filter ran off the image (or lost itself): the object stays where it was last seen
      // and starts afresh there, instead of reading back a negative size.
      object.tracker = MakeFilter();
      object.started = false;
      object.rect = kept;
      object.confidence = kStartConfidence;
      continue;
    }
    object.rect = clamped;
    object.confidence = confidence;
  }
}

bool CorrelationTracker::UpdateFrame(std::shared_ptr<VideoFrame> current,
                                     std::shared_ptr<VideoFrame> /*previous*/, bool /*is_360*/) {
  if (!current) return false;
  return UpdateImage(mode_ == 0 ? current->gray_frame() : current->bgr_frame());
}
