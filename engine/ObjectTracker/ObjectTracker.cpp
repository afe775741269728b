/*
 * Runs a tracking back-end on a worker thread, fed one frame at a time. Run picks the working
 * scale and starts the worker, SetTrackRects and Track leave rects and a frame under the mutex,
 * and the worker turns rects into back-end objects, updates them from the last tracked frame and
 * publishes the result in caller pixels. The mutex is dropped during the update, so callers are
 * not held up by it. A held frame doubles as the busy mark: until the worker releases it, Track
 * refuses another. Stop joins the worker before it touches the frames.
 */
#include "ObjectTracker/ObjectTracker.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "FrameManager/FrameManager.h"
#include "FrameManager/VideoFrame.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"
#include "ObjectTracker/Imp/CorrelationTracker.h"
#include "ObjectTracker/Imp/OpticalFlowTracker.h"
#include "ObjectTracker/Imp/TrackerImp.h"
#include "SaturatingCast.h"

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(20);
constexpr size_t kReservedRects = 10;
constexpr int kMaxWorkingHeight = 1024;

std::unique_ptr<TrackerImp> DefaultBackend(Ketrel_Track_Type type) {
  if (type == kKetrelTrackTypeCorrelation) return std::make_unique<CorrelationTracker>();
  return std::make_unique<OpticalFlowTracker>();
}

// Formats into the 1024-byte buffer that every engine log line goes through.
#define KETREL_LOGF(sev, ...)                                 \
  do {                                                        \
    char log_buffer_[kLogBufferSize];                         \
    GenerateDebugLogString(log_buffer_, sizeof(log_buffer_), __VA_ARGS__); \
    KETREL_LOG(sev) << log_buffer_;                           \
  } while (false)

}  // namespace

int ObjectTracker::HeldFrame::id() const { return frame ? frame->frame_id() : -1; }

// Clearing both members makes a second call harmless. Copies of a HeldFrame share one use, so only
// one of them may be released.
void ObjectTracker::HeldFrame::Release() {
  if (frame && pool) pool->ReleaseFrame(frame);
  frame.reset();
  pool = nullptr;
}

ObjectTracker::ObjectTracker() {
  published_.rects.reserve(kReservedRects);
  published_.confidences.reserve(kReservedRects);
  user_rects_.reserve(kReservedRects);
}

// Destroying a std::thread that is still joinable would terminate the program.
ObjectTracker::~ObjectTracker() { Stop(); }

// The worker copies the factory when it starts, so a change made later applies from the next Run.
void ObjectTracker::SetBackendFactory(BackendFactory factory) {
  std::lock_guard lock(mutex_);
  backend_factory_ = std::move(factory);
}

void ObjectTracker::JoinWorker() {
  if (!worker_.joinable()) return;
  // The state changes before the mutex is taken: the worker either reads it at its next loop check
  // or is already waiting when the notification comes. The join must follow the unlock, because
  // the worker needs the mutex to leave its loop.
  state_.store(kStopped);
  {
    std::lock_guard lock(mutex_);
    wake_.notify_all();
  }
  worker_.join();
}

bool ObjectTracker::Run(int width, int height, bool is_360, Ketrel_Track_Type type,
                        Ketrel_Track_Mode mode) {
  KETREL_LOGF(INFO, "ObjectTracker run type %d with width: %d, height: %d, is_360: %d", type, width,
              height, is_360 ? 1 : 0);
  if (width <= 0 || height <= 0) return false;
  // A worker that ended after a failure, or one still starting, is joined before its
  // parameters change under it.
  JoinWorker();
  is_360_ = is_360;
  track_type_ = type;
  track_mode_ = mode;
  const float cap = is_360 ? 1760.0f : 1920.0f;
  // The side that exceeds its limit by the larger factor sets the scale, so both fit afterwards. A
  // 3840x1920 panorama has ratio 2.0, above 1760 / 1024 = 1.72, so the scale is 1760 / 3840 =
  // 0.458 and the height becomes 880. A flat 1920x1920 frame is limited by height: 1024 / 1920 =
  // 0.533.
  if (height > kMaxWorkingHeight || static_cast<float>(width) > cap) {
    if (static_cast<float>(width) / static_cast<float>(height) > cap / kMaxWorkingHeight)
      scale_ = cap / static_cast<float>(width);
    else
      scale_ = static_cast<float>(kMaxWorkingHeight) / static_cast<float>(height);
  } else {
    KETREL_LOG(INFO) << "no need to scale";
    scale_ = 1.0f;
  }
  inverse_scale_ = 1.0f / scale_;
  // Must precede the thread, since SetStateFromWorker moves on only from kStarting.
  state_.store(kStarting);
  worker_ = std::thread(&ObjectTracker::tracking_thread, this);
  // Rects or frames handed over right after a successful start must not be dropped because the
  // worker is still making its back-end, so the start returns once the worker runs (or failed).
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return state_.load() != kStarting; });
  // True means that a worker was started; if its back-end could not be made, state() reads
  // kFailed.
  return true;
}

void ObjectTracker::Stop() {
  JoinWorker();
  state_.store(kStopped);
  std::lock_guard lock(mutex_);
  published_.rects.clear();
  user_rects_.clear();
  // Frames held by a stopped tracker go back, so that a pool that lives on can recycle them.
  m_frame.Release();
  previous_frame_.Release();
}

bool ObjectTracker::Track(int frame_id) {
  KETREL_LOGF(VERBOSE, "Track with frame id: %d", frame_id);
  FrameManager* pool = frame_manager_.load();
  if (pool == nullptr) return false;
  std::lock_guard lock(mutex_);
  // Frames are dropped rather than queued, so tracking stays close to the newest frame when
  // updates are slow.
  if (m_frame) {
    KETREL_LOG(VERBOSE) << "previous track is still processing, skip this track frame";
    return false;
  }
  KETREL_LOGF(VERBOSE, "Tracker get frame %d", frame_id);
  std::shared_ptr<VideoFrame> frame = pool->GetFrame(frame_id);
  if (!frame) return false;
  m_frame = HeldFrame{std::move(frame), pool};
  wake_.notify_all();
  return true;
}

void ObjectTracker::SetTrackRects(std::vector<rect> rects) {
  std::lock_guard lock(mutex_);
  rects_changed_ = true;
  // Results for the old rects are withheld from TakeResult at once; the worker sees rects_changed_
  // at its next pass.
  result_ready_.store(false);
  user_rects_ = std::move(rects);
  wake_.notify_all();
}

int ObjectTracker::GetTrackRects(std::vector<rect>& out) {
  std::lock_guard lock(mutex_);
  out = published_.rects;
  return published_.frame_id;
}

int ObjectTracker::GetTrackConfidences(std::vector<double>& out) {
  std::lock_guard lock(mutex_);
  out = published_.confidences;
  return published_.frame_id;
}

// Taking a result does not use it up: repeated calls return the same one until a newer one is
// published or SetTrackRects withdraws it.
bool ObjectTracker::TakeResult(std::vector<rect>& rects, std::vector<double>& confidences,
                               int& frame_id) {
  std::lock_guard lock(mutex_);
  if (!result_ready_.load()) return false;
  rects = published_.rects;
  confidences = published_.confidences;
  frame_id = published_.frame_id;
  return true;
}

void ObjectTracker::Idle(std::unique_lock<std::mutex>& lock) {
  wake_.wait_for(lock, kPollPeriod);
}

bool ObjectTracker::SetStateFromWorker(int state) {
  std::lock_guard lock(mutex_);
  // A Stop (or a restart) that came while starting wins.
  int starting = kStarting;
  // Done under the mutex so that Run cannot miss the notification between testing the state and
  // going to sleep.
  const bool set = state_.compare_exchange_strong(starting, state);
  wake_.notify_all();
  return set;
}

void ObjectTracker::tracking_thread() {
  std::unique_ptr<TrackerImp> backend;
  try {
    BackendFactory factory;
    {
      // Only the copy is made under the lock; building a back-end may be slow and runs without it.
      std::lock_guard lock(mutex_);
      factory = backend_factory_;
    }
    backend = factory ? factory(track_type_) : DefaultBackend(track_type_);
  } catch (...) {
    backend.reset();
  }
  if (!backend) {
    SetStateFromWorker(kFailed);
    return;
  }
  backend->Init(track_mode_, is_360_);
  if (!SetStateFromWorker(kRunning)) return;

  std::vector<int> added_ids;
  std::unique_lock lock(mutex_);
  while (state_.load() == kRunning) {
    if (!m_frame) {
      Idle(lock);
      continue;
    }
    const int current_id = m_frame.id();
    if (!m_frame.frame->gray_ready()) {
      KETREL_LOGF(WARNING, "Tracker release frame %d due to gray frame is not ready", current_id);
      m_frame.Release();
      continue;
    }
    // Dropping the previous frame as well makes tracking start afresh once rects return.
    // rects_changed_ stays set meanwhile, so the objects are rebuilt then.
    if (user_rects_.empty()) {
      KETREL_LOGF(VERBOSE, "Tracker release frame %d due to no user rect", current_id);
      m_frame.Release();
      previous_frame_.Release();
      continue;
    }
    if (rects_changed_) {
      Rebuild(*backend, added_ids);
      rects_changed_ = false;
      // The frame stays held, so the next pass tracks it with the new objects, after checking
      // again for a stop.
      continue;
    }
    // This copy shares the use held by m_frame and is not released itself. While the lock is off,
    // m_frame stays set, so Track cannot replace it; previous_frame_ is changed only by this
    // thread until Stop has joined it.
    const HeldFrame current = m_frame;
    lock.unlock();

    if (backend->GetTrackingObjSize() == 0) {
      KETREL_LOG(WARNING) << "tracker->GetTrackingObjSize() == 0, it should not be 0";
      lock.lock();
      published_.rects.clear();
      published_.confidences.clear();
      Idle(lock);
      continue;
    }

    KETREL_LOGF(VERBOSE, "UpdateFrame current: %d, previous: %d", current_id, previous_frame_.id());
    bool ok = false;
    try {
      ok = backend->UpdateFrame(current.frame, previous_frame_.frame, is_360_);
    } catch (const std::exception& e) {
      KETREL_LOG(WARNING) << "tracker back-end failed: " << e.what();
    }

    lock.lock();
    // After a failed update the older previous frame is kept, and the next frame is tracked from
    // there across the gap.
    if (ok) {
      previous_frame_.Release();
      // The previous frame needs a use of its own, because m_frame gives its use back below. If
      // none can be had, the next update runs without a previous frame.
      if (current.pool != nullptr && current.pool->ObtainFrame(current.frame))
        previous_frame_ = current;
      KETREL_LOGF(VERBOSE, "m_frame: %d track done", current_id);
      // Rects set while the update ran replace the ones it followed: its result is stale.
      if (!rects_changed_) Publish(*backend, *current.frame);
    }
    KETREL_LOGF(VERBOSE, "Tracker release track frame %d", current_id);
    m_frame.Release();
  }
  lock.unlock();
  backend.reset();
}

// Called with the mutex and a frame held; the frame's size gives the limits for the scaled rects.
void ObjectTracker::Rebuild(TrackerImp& backend, std::vector<int>& added_ids) {
  for (int id : added_ids) backend.RemoveTracker(id);
  added_ids.clear();
  const float W = static_cast<float>(m_frame.frame->width());
  const float H = static_cast<float>(m_frame.frame->height());
  for (const rect& user : user_rects_) {
    const rect scaled{user.x * scale_, user.y * scale_, user.width * scale_, user.height * scale_,
                      -1};
    // Under one working pixel there is nothing to track, and the optical-flow quotas would
    // divide by the truncated width; a rect larger than the frame or far off it (a position
    // one panorama width across the seam still counts) cannot be followed either.
    if (!(scaled.width >= 1.0f && scaled.width <= W) || !(scaled.height >= 1.0f && scaled.height <= H) ||
        !(std::fabs(scaled.x) <= 2.0f * W) || !(std::fabs(scaled.y) <= H)) {
      // The limits above are negated as a whole so that NaN, which fails every comparison, is
      // refused too.
      char buffer[kLogBufferSize];
      GenerateDebugLogString(buffer, sizeof(buffer), "rect id %d has invalid size: %d, %d", user.id,
                             SaturatingInt(user.width), SaturatingInt(user.height));
      // Part of the worker's cycle, and logged as such.
      LogMessage(__FILE__, "tracking_thread", __LINE__, LS_WARNING).stream() << buffer;
      continue;
    }
    // An id given twice is recorded twice, and the next rebuild then removes it with two calls.
    added_ids.push_back(user.id);
    backend.AddTracker(scaled, user.id);
  }
}

void ObjectTracker::Publish(TrackerImp& backend, const VideoFrame& current) {
  published_.frame_id = current.frame_id();
  published_.rects.clear();
  published_.confidences.clear();
  const float W = static_cast<float>(current.width());
  for (size_t i = 0; i < backend.GetTrackingObjSize(); ++i) {
    rect r;
    double confidence = 0.0;
    int id = -1;
    // The return value is not used: an object with few tracked points is still published. Unusable
    // rects are skipped in both lists, so equal indices keep belonging together.
    backend.GetTrackingObj(i, r, confidence, id);
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !(r.width > 0.0f && r.width <= W) ||
        !(r.height > 0.0f && r.height <= static_cast<float>(current.height())) || !std::isfinite(confidence)) {
      KETREL_LOGF(WARNING, "tracked rect id %d is unusable, not published", id);
      continue;
    }
    // With a width of 1760, a panorama rect at 1700 and 100 wide goes to -60 here and back to 1700
    // on the next line, so it keeps straddling the seam, while one at 1765 ends at 5. A flat rect
    // at 1850 of 1920 is pushed back to 1820.
    if (r.x + r.width > W) r.x = is_360_ ? r.x - W : W - r.width;
    if (r.x < 0.0f) r.x = is_360_ ? r.x + W : 0.0f;
    published_.rects.push_back(rect{r.x * inverse_scale_, r.y * inverse_scale_,
                                    r.width * inverse_scale_, r.height * inverse_scale_, id});
    published_.confidences.push_back(confidence);
  }
  result_ready_.store(true);
  // Runs on the worker thread with the mutex held, so the callback must not call back into methods
  // that lock it or join the worker.
  if (TrackCallback* callback = callback_.load()) callback->OnTrackDone();
}
