/*
 * Puts an exported C++ interface in front of one ObjectDetector and its worker. Results are
 * fetched in two steps: the count call takes the newest result into member vectors, and the
 * rectangle call copies from those vectors, so both calls speak of the same frame even if the
 * worker finishes another in between. The setters pass straight through without the mutex, which
 * covers only Initialize and the two fetch calls.
 */
#include "Detector_Impl.h"

#include <algorithm>

#include "FrameManager_Impl.h"
#include "ObjectDetector/DetectorLog.h"

// Room is set aside up front so that fetching a result of up to kRectRoom rectangles need not grow
// these vectors.
Detector_Impl::Detector_Impl() {
  fetched_detect_.reserve(ObjectDetector::kRectRoom);
  fetched_adjusted_.reserve(ObjectDetector::kRectRoom);
}

// Stops while the mutex and the fetched vectors still exist, because a callback on the worker may
// be using them.
Detector_Impl::~Detector_Impl() { object_detector_.Stop(); }

bool Detector_Impl::Initialize(int width, int height, bool is_360, Ketrel_Detect_Model model, float threshold,
                               Ketrel_FrameBufferType type) {
  std::lock_guard lock(mutex_);
  // A running detector is not restarted: the call only reports whether the size, layout, model and
  // buffer type asked for match the running ones. To change them, call Stop first.
  if (object_detector_.IsRunning()) {
    return width == width_ && height == height_ && is_360 == is_360_ && model == model_ && type == type_;
  }
  width_ = width;
  height_ = height;
  is_360_ = is_360;
  model_ = model;
  type_ = type;
  return object_detector_.Run(width, height, is_360, model, threshold, type);
}

void Detector_Impl::SetMinRectSideLength(int length) { object_detector_.SetMinRectSideLength(length); }

void Detector_Impl::EnableReinforcementDetect(bool enable) { object_detector_.EnableReinforcement(enable); }

// Not under the mutex: a callback still running on the worker may be fetching the result.
void Detector_Impl::Stop() { object_detector_.Stop(); }

bool Detector_Impl::Detect(int frame_id, bool do_detect) {
  if (!object_detector_.IsRunning()) return false;
  return object_detector_.Detect(frame_id, do_detect);
}

int Detector_Impl::GetDetectRectsCount(int* count) {
  std::lock_guard lock(mutex_);
  if (!object_detector_.IsRunning()) return -1;
  if (count == nullptr) {
    DETECTOR_LOG(ERROR, "parameters are nullptr");
    return -1;
  }
  // Replaces both copies and the frame id together, under the mutex, so a later GetDetectRects
  // cannot mix two results.
  fetched_frame_id_ = object_detector_.TakeResult(fetched_detect_, fetched_adjusted_);
  *count = static_cast<int>(fetched_detect_.size());
  return fetched_frame_id_;
}

int Detector_Impl::GetDetectRects(rect* detect, rect* adjusted, int count) {
  std::lock_guard lock(mutex_);
  if (!object_detector_.IsRunning()) return -1;
  // The count must be exactly the one last fetched, neither smaller nor larger, since the copies
  // below write that many entries into the caller's arrays. After a count of 3, asking for 2 or 4
  // returns -1.
  if (count != static_cast<int>(fetched_detect_.size()) || count != static_cast<int>(fetched_adjusted_.size())) {
    return -1;
  }
  // Null arrays are accepted for a count of 0, where nothing is copied.
  if (count > 0 && (detect == nullptr || adjusted == nullptr)) {
    DETECTOR_LOG(ERROR, "parameters are nullptr");
    return -1;
  }
  std::copy(fetched_detect_.begin(), fetched_detect_.end(), detect);
  std::copy(fetched_adjusted_.begin(), fetched_adjusted_.end(), adjusted);
  return fetched_frame_id_;
}

void Detector_Impl::SetDetectCallback(DetectCallback* callback) { object_detector_.SetDetectCallback(callback); }

void Detector_Impl::SetFrameManager(IKETREL_FRAME_MANAGER* frame_manager) {
  // A null pointer or another implementation of the interface gives null here, and the detector is
  // then handed a null pool.
  auto* pool = dynamic_cast<FrameManager_Impl*>(frame_manager);
  object_detector_.SetFrameManager(pool != nullptr ? pool->GetInternelInstance() : nullptr);
}

void Detector_Impl::SetKetrelDetectorMode(bool network) { object_detector_.SetMode(network); }

void Detector_Impl::SetDetectRects(rect* rects, int count) { object_detector_.SetDetectRects(rects, count); }
