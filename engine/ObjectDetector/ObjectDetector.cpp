/*
 * Runs face detection on a worker thread beside the caller's frames and corrects each result for
 * the frames that arrived meanwhile. Run starts the worker and waits until it is running or has
 * failed. Detect hands it one frame at a time and queues the frames that follow; the worker runs
 * the back-end, lets a tracker follow the faces through the queue, publishes both lists and calls
 * the callback, after which TakeResult fetches them. queue_mutex_ guards the frames,
 * results_mutex_ the results and state_mutex_ the worker's state changes. Every frame held is
 * given back to the pool through Release.
 */
#include "ObjectDetector/ObjectDetector.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "FrameManager/FrameManager.h"
#include "FrameManager/VideoFrame.h"
#include "ObjectDetector/Decoding/WorkingFrame.h"
#include "ObjectDetector/DetectorGeometry.h"
#include "ObjectDetector/DetectorImp.h"
#include "ObjectDetector/DetectorLog.h"
#include "ObjectDetector/Imp/CoreMlFaceDetector.h"
#include "ObjectDetector/Imp/FaceDetector.h"
#include "ObjectTracker/Imp/CorrelationTracker.h"

namespace {

// Both times are upper bounds: Detect, SetDetectRects and Stop wake the worker sooner.
constexpr int kIdlePollMs = 20;
constexpr int kCallerRectsPollMs = 3;

std::unique_ptr<DetectorImp> DefaultBackend(bool network) {
  if (network) return std::make_unique<FaceDetector>();
  return std::make_unique<CoreMlFaceDetector>();
}

rect Scaled(rect r, float factor) {
  r.x *= factor;
  r.y *= factor;
  r.width *= factor;
  r.height *= factor;
  return r;
}

// The rows and columns of the BGR plane that hold the picture: the rest of the plane is never
// written, and tiling it would only cost network passes over padding.
cv::Mat PictureArea(const VideoFrame& frame) {
  const cv::Mat plane = frame.bgr_frame();
  if (plane.empty()) return plane;
  // A 360 frame takes the plane's fixed width instead of the frame's own; both sides are limited
  // to the plane, so the cut below stays inside it.
  const int columns = std::min(plane.cols, frame.is_360() ? VideoFrame::kPlaneWidth : frame.width());
  const int rows = std::min(plane.rows, frame.height());
  if (columns <= 0 || rows <= 0) return plane;
  // A view that shares the plane's pixels, so the frame must stay held while the back-end reads
  // it.
  return plane(cv::Rect(0, 0, columns, rows));
}

}  // namespace

ObjectDetector::ObjectDetector() : factory_(DefaultBackend) {
  detect_rects_.reserve(kRectRoom);
  adjusted_rects_.reserve(kRectRoom);
  caller_rects_.reserve(kRectRoom);
}

// A std::thread destroyed while joinable ends the process, so the worker is stopped and joined
// first.
ObjectDetector::~ObjectDetector() { Stop(); }

// MakeBackend copies the factory when it needs a back-end, so a new one does not touch a back-end
// already made.
void ObjectDetector::SetBackendFactory(BackendFactory factory) {
  std::lock_guard lock(factory_mutex_);
  factory_ = std::move(factory);
}

void ObjectDetector::SetMinRectSideLength(int length) {
  // Lengths under 100 are ignored and the earlier value stays.
  if (length >= 100) min_rect_side_length_.store(length);
}

// Returns true only when the worker has its tracker and network back-end and is running. A call
// while another run is starting or active is refused and changes nothing.
bool ObjectDetector::Run(int width, int height, bool is_360, Ketrel_Detect_Model model, float threshold,
                         Ketrel_FrameBufferType type) {
  DETECTOR_LOG(INFO, "ObjectDetector run with width: %d, height: %d, is_360: %d", width, height, is_360 ? 1 : 0);
  if (width <= 0 || height <= 0) return false;
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(threshold >= 0.0f && threshold <= 1.0f)) {
    DETECTOR_LOG(ERROR, "detector threshold %f is not within [0, 1]", static_cast<double>(threshold));
    return false;
  }
  const int current = state_.load();
  if (current == kRunning || current == kStarting) return false;
  // A worker that failed has ended but is still joinable, and assigning a new thread over a
  // joinable one would end the process.
  JoinWorker();
  // These plain fields are written before the thread starts, and the worker reads them without a
  // lock.
  threshold_ = threshold;
  is_360_ = is_360;
  model_ = model;
  buffer_type_ = type;
  const double divisor = ketrel::decoding::WorkingDivisor(width, height, is_360);
  if (divisor == 1.0) DETECTOR_LOG(INFO, "no need to scale");
  // Results leave the detector multiplied by the inverse. A divisor of 2 gives a scale of 0.5, and
  // a face at x = 300 in the working frame is reported at 600.
  scale_ = static_cast<float>(1.0 / divisor);
  inverse_scale_ = 1.0f / scale_;
  working_width_.store(is_360 ? 1920.0f : static_cast<float>(width) * scale_);
  working_height_.store(static_cast<float>(height) * scale_);
  state_.store(kStarting);
  try {
    worker_ = std::thread(&ObjectDetector::_object_detecting_thread, this);
  } catch (const std::exception& e) {
    DETECTOR_LOG(ERROR, "detector thread cannot start: %s", e.what());
    state_.store(kFailed);
    return false;
  }
  // Callers may Detect right after Initialize: wait until the worker has left "starting".
  std::unique_lock lock(state_mutex_);
  // The worker changes the state under state_mutex_, so its notification cannot fall between this
  // check and the wait.
  state_changed_.wait(lock, [this] { return state_.load() != kStarting; });
  return state_.load() == kRunning;
}

void ObjectDetector::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

// Ends the worker, gives back every held frame and drops any result not yet taken. It may be
// called when nothing runs.
void ObjectDetector::Stop() {
  {
    // The worker checks the state under this lock before it sleeps, so the stop cannot slip in
    // between that check and the wait.
    std::lock_guard lock(queue_mutex_);
    state_.store(kStopped);
  }
  wake_.notify_all();
  // Joined before the frames are released, because the worker may still be reading their planes.
  JoinWorker();
  std::vector<HeldFrame> queue;
  HeldFrame detect_frame;
  {
    std::lock_guard lock(queue_mutex_);
    queue.swap(frame_queue_);
    detect_frame = std::move(detect_frame_);
    detect_frame_ = HeldFrame{};
    detecting_ = false;
  }
  for (HeldFrame& held : queue) Release(held.frame);
  Release(detect_frame.frame);
  std::lock_guard lock(results_mutex_);
  detect_rects_.clear();
  adjusted_rects_.clear();
  result_ready_ = false;
}

// The network reads the BGR plane; with caller rects, the gray plane alone is enough.
bool ObjectDetector::HasPlanes(const VideoFrame& frame, bool network) const {
  return network ? frame.bgr_ready() && frame.gray_ready() : frame.gray_ready();
}

// With do_detect, true means that this frame was accepted for detection. Without it, true means
// that a detection is in progress, whether or not this frame was queued. A request made while
// another frame is being detected returns false, but its frame may still join the queue for
// tracking.
bool ObjectDetector::Detect(int frame_id, bool do_detect) {
  DETECTOR_LOG(VERBOSE, "Detect with frame id: %d, do_detect: %d", frame_id, do_detect ? 1 : 0);
  FrameManager* pool = frame_manager_.load();
  if (pool == nullptr) return false;
  std::unique_lock lock(queue_mutex_);
  if (do_detect && !detect_frame_.frame) {
    std::shared_ptr<VideoFrame> frame = pool->GetFrame(frame_id);
    if (!frame) return false;
    // The pool writes a frame's planes before its id exists: a frame without them never gets them.
    if (!HasPlanes(*frame, mode_.load())) {
      pool->ReleaseFrame(frame);
      DETECTOR_LOG(WARNING, "frame %d lacks the planes detection needs, refused", frame_id);
      return false;
    }
    detecting_ = true;
    // Raised before the worker can see the new frame, so without the network it waits for a
    // SetDetectRects made after this hand-in.
    awaiting_caller_rects_.store(true);
    detect_frame_ = HeldFrame{frame_id, frame};
    DETECTOR_LOG(VERBOSE, "Detector get detect frame %d", frame_id);
    DETECTOR_LOG(VERBOSE, "Detector obtain accumulate track frame %d", frame_id);
    // A second hold, since the frame sits in two places: EndCycle releases the one in
    // detect_frame_ and ReleaseQueue the one in the queue. If it cannot be had, detection goes on
    // and the queue just lacks this frame.
    if (pool->ObtainFrame(frame)) {
      ThinQueueLocked();
      frame_queue_.push_back(HeldFrame{frame_id, frame});
    }
    lock.unlock();
    wake_.notify_all();
    return true;
  }
  if (do_detect) DETECTOR_LOG(VERBOSE, "previous detect is still processing, skip this detect frame");
  // Frames are collected only until TakeQueue clears the flag; later ones would miss the
  // refinement of this detection.
  if (detecting_) {
    DETECTOR_LOG(VERBOSE, "Detector obtain accumulate track frame %d", frame_id);
    if (std::shared_ptr<VideoFrame> frame = pool->GetFrame(frame_id)) {
      ThinQueueLocked();
      frame_queue_.push_back(HeldFrame{frame_id, frame});
    }
  }
  // A skipped detection answers false, so the caller knows its request did not run.
  return !do_detect && detect_frame_.frame != nullptr;
}

// The caller must hold queue_mutex_. With eight frames at the limit, 0, 2, 4 and 6 stay in order
// and 1, 3, 5 and 7 go back to the pool. The first frame stays, so tracking still begins at the
// detected one if that was queued.
void ObjectDetector::ThinQueueLocked() {
  if (frame_queue_.size() < kMaxQueuedFrames) return;
  // Every second frame after the first goes (the newest is appended next), keeping the sample
  // spread over the whole wait.
  std::vector<HeldFrame> kept;
  kept.reserve(kMaxQueuedFrames);
  for (size_t i = 0; i < frame_queue_.size(); ++i) {
    if (i == 0 || i % 2 == 0) kept.push_back(std::move(frame_queue_[i]));
    else Release(frame_queue_[i].frame);
  }
  frame_queue_.swap(kept);
}

// Takes rects in working-frame pixels and lets the waiting worker go on. A count of 0 is a valid
// answer, "no faces", and wakes it as well; a call with invalid arguments or without a running
// worker leaves everything as it was.
void ObjectDetector::SetDetectRects(const rect* rects, int count) {
  if (!IsRunning() || count < 0 || (count > 0 && rects == nullptr)) return;
  const float W = working_width_.load(), H = working_height_.load();
  // Finite, not empty, no larger than the working frame and touching it.
  const auto usable = [W, H](const rect& r) {
    // Partly visible rects pass: with width 50, x = -40 still shows 10 px and is kept, while x =
    // -50 shows nothing and is refused.
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0.0f && r.height > 0.0f && r.width <= W && r.height <= H && r.x > -r.width && r.x < W &&
           r.y > -r.height && r.y < H;
  };
  {
    std::lock_guard lock(caller_rects_mutex_);
    caller_rects_.clear();
    int refused = 0;
    for (int i = 0; i < count; ++i) {
      if (!usable(rects[i])) ++refused;
      else if (caller_rects_.size() < kRectRoom) caller_rects_.push_back(rects[i]);
    }
    if (refused > 0) DETECTOR_LOG(WARNING, "%d caller rects refused: not finite, empty or off the frame", refused);
    if (count - refused > static_cast<int>(kRectRoom))
      DETECTOR_LOG(WARNING, "caller rects beyond %d left out", static_cast<int>(kRectRoom));
  }
  // Lowered only after the new list is stored, so the worker cannot go on with the old one.
  awaiting_caller_rects_.store(false);
  wake_.notify_all();
}

// Each result is handed out once; -1 means there is nothing new. A result not taken before the
// next one is published is replaced by it.
int ObjectDetector::TakeResult(std::vector<rect>& detect, std::vector<rect>& adjusted) {
  std::lock_guard lock(results_mutex_);
  if (!result_ready_) return -1;
  detect = detect_rects_;
  adjusted = adjusted_rects_;
  result_ready_ = false;
  return result_frame_id_;
}

// Returns on a notification, on the timeout or for no reason at all, so callers check their
// condition again afterwards.
void ObjectDetector::Idle(std::unique_lock<std::mutex>& lock, int milliseconds) {
  wake_.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

std::unique_ptr<DetectorImp> ObjectDetector::MakeBackend(bool network) {
  BackendFactory factory;
  {
    std::lock_guard lock(factory_mutex_);
    // Copied so that the factory and the back-end's Init, which may load a model, run without the
    // lock.
    factory = factory_;
  }
  try {
    std::unique_ptr<DetectorImp> backend = factory ? factory(network) : nullptr;
    if (backend && backend->Init(model_, threshold_)) return backend;
  } catch (const std::exception& e) {
    DETECTOR_LOG(ERROR, "detector back-end failed: %s", e.what());
  }
  // No factory, a null back-end, a failed Init and an exception all end here, and the caller
  // treats them alike.
  return nullptr;
}

// The worker: it sets up the tracker and the network back-end, reports running or failed to Run,
// then takes one detect frame after another until the state changes.
void ObjectDetector::_object_detecting_thread() {
  const auto set_state = [this](int from, int to) {
    int expected = from;
    {
      std::lock_guard lock(state_mutex_);
      // Changes the state only from the expected one, so a Stop that came first is not overwritten
      // by "running" or "failed".
      state_.compare_exchange_strong(expected, to);
    }
    state_changed_.notify_all();
  };
  if (state_.load() != kStarting) {
    // Stop has already changed the state, so the exchange does nothing here, but the notification
    // still wakes Run.
    set_state(kStarting, kFailed);
    return;
  }
  std::unique_ptr<CorrelationTracker> tracker;
  try {
    tracker = std::make_unique<CorrelationTracker>();
  } catch (const std::exception& e) {
    DETECTOR_LOG(ERROR, "detector cannot create its tracker: %s", e.what());
  }
  if (!tracker) {
    set_state(kStarting, kFailed);
    return;
  }
  // Gives the tracker a way to learn that the run has ended, so that Stop need not wait for all of
  // its work.
  tracker->SetCancelCheck([this] { return state_.load() != kRunning; });
  // The network back-end is set up now, whatever the mode, so that a missing or unusable model
  // fails the start instead of the first detection.
  std::unique_ptr<DetectorImp> network_backend = MakeBackend(true);
  if (!network_backend) {
    DETECTOR_LOG(ERROR, "detector back-end cannot be set up, mode: %d", 1);
    set_state(kStarting, kFailed);
    return;
  }
  set_state(kStarting, kRunning);

  // Chosen at the first detection, from the mode in force then: setting the mode before or
  // after Initialize gives the same back-end.
  std::unique_ptr<DetectorImp> backend;
  while (state_.load() == kRunning) {
    HeldFrame detect_frame;
    {
      std::unique_lock lock(queue_mutex_);
      if (state_.load() != kRunning) break;
      if (!detect_frame_.frame) {
        Idle(lock, kIdlePollMs);
        continue;
      }
      // Copied, not moved: detect_frame_ stays set until EndCycle, and that is what makes Detect
      // refuse a second detection.
      detect_frame = detect_frame_;
    }
    if (!backend) {
      // Made once per run. The network back-end is reused when the mode asks for it and dropped
      // otherwise, which frees the loaded model.
      backend = mode_.load() ? std::move(network_backend) : MakeBackend(false);
      network_backend.reset();
      if (!backend) {
        DETECTOR_LOG(ERROR, "detector back-end cannot be set up, mode: %d", mode_.load() ? 1 : 0);
        {
          std::lock_guard lock(state_mutex_);
          int running = kRunning;
          state_.compare_exchange_strong(running, kFailed);
        }
        AbandonCycle();
        break;
      }
    }
    const bool network = mode_.load();
    if (!network && awaiting_caller_rects_.load()) {
      std::unique_lock lock(queue_mutex_);
      if (awaiting_caller_rects_.load() && state_.load() == kRunning) Idle(lock, kCallerRectsPollMs);
      // Goes back to the top without ending the cycle, so the state is checked again and the same
      // frame is picked up.
      continue;
    }
    if (!HasPlanes(*detect_frame.frame, network)) {
      // Only a mode change after the hand-in gets here; waiting could never end.
      DETECTOR_LOG(WARNING, "wait for frame %d ready", detect_frame.id);
      AbandonCycle();
      continue;
    }
    RunCycle(*backend, *tracker, detect_frame);
  }
  backend.reset();
  network_backend.reset();
  tracker.reset();
}

// One detection from back-end to callback. Each way out takes the queue and ends the cycle, since
// otherwise detect_frame_ would stay set and Detect would refuse every later request.
void ObjectDetector::RunCycle(DetectorImp& backend, CorrelationTracker& tracker, const HeldFrame& detect_frame) {
  const bool network = mode_.load();
  if (!network) {
    std::lock_guard lock(caller_rects_mutex_);
    // An empty list is not passed on. CoreMlFaceDetector empties its store on each Do, so it then
    // returns no rects.
    if (!caller_rects_.empty()) backend.SetDetectRects(caller_rects_);
  }
  std::vector<rect> results;
  results.reserve(kRectRoom);
  bool done = false;
  try {
    done = backend.Do(results, PictureArea(*detect_frame.frame), is_360_);
  } catch (const std::exception& e) {
    DETECTOR_LOG(ERROR, "detector back-end failed: %s", e.what());
  }
  // Taken after Do, so the queue holds the frames that arrived while the detection ran.
  std::vector<HeldFrame> queue = TakeQueue();
  if (!done) {
    // Queued frames of a failed detection would start the next refinement on old frames.
    ReleaseQueue(queue, false);
    EndCycle();
    return;
  }
  if (is_360_) _remove_redundant_rect(results);
  DETECTOR_LOG(VERBOSE, "detect frame %d done, %d frames queued", detect_frame.id, static_cast<int>(queue.size()));

  std::vector<rect> detect;
  std::vector<rect> adjusted;
  detect.reserve(kRectRoom);
  adjusted.reserve(kRectRoom);
  if (!reinforcement_.load()) {
    // Without refinement both lists carry the same rects, scaled back to the source size.
    for (const rect& r : results) {
      detect.push_back(Scaled(r, inverse_scale_));
      adjusted.push_back(detect.back());
    }
  } else {
    Refine(tracker, results, queue, network ? kNetworkSampleCap : kCallerSampleCap, adjusted);
    for (const rect& r : results) detect.push_back(Scaled(r, inverse_scale_));
  }
  ReleaseQueue(queue, false);
  // Published before EndCycle, so a new detection requested inside the callback is refused: the
  // current frame is still held.
  Publish(detect, adjusted, detect_frame.id);
  EndCycle();
}

// Moves each face to where it is in the newest sampled frame. The tracker starts from the detected
// rects and is fed a sample of the queued frames; its answers come out in the order of `results`,
// so adjusted[i] belongs to detect[i].
void ObjectDetector::Refine(CorrelationTracker& tracker, const std::vector<rect>& results,
                            const std::vector<HeldFrame>& queue, int cap, std::vector<rect>& adjusted) {
  if (!results.empty()) DETECTOR_LOG(VERBOSE, "result rect size %d", static_cast<int>(results.size()));
  for (size_t i = 0; i < results.size(); ++i) {
    const rect& r = results[i];
    tracker.AddTracker(r, static_cast<int>(i));
    DETECTOR_LOG(VERBOSE, "detect result rect[%d]: %f, %f, %f, %f", static_cast<int>(i), r.x, r.y, r.width, r.height);
  }
  FrameManager* pool = frame_manager_.load();
  std::vector<HeldFrame> sampled;
  for (const int position : _extract_frame_vector(static_cast<int>(queue.size()), cap)) {
    const int id = queue[position].id;
    // A frame the pool has trimmed meanwhile is skipped.
    if (state_.load() != kRunning) break;  // a Stop does not wait for the rest of the sample
    // Takes a hold of its own, apart from the queue's; it is released at the end through
    // `sampled`.
    std::shared_ptr<VideoFrame> frame = pool != nullptr ? pool->GetFrame(id) : nullptr;
    if (!frame) continue;
    tracker.UpdateFrame(frame, nullptr, is_360_);
    sampled.push_back(HeldFrame{id, std::move(frame)});
  }
  for (size_t i = 0; i < results.size(); ++i) {
    rect r;
    r.id = -1;
    double confidence = 0.0;
    int id = -1;
    // A face the tracker cannot report keeps its detected position, so both lists stay equally
    // long.
    if (!tracker.GetTrackingObj(i, r, confidence, id)) r = results[i];
    r.id = -1;
    DETECTOR_LOG(VERBOSE, "adjusted result rect[%d]: %f, %f, %f, %f", static_cast<int>(i), r.x, r.y, r.width, r.height);
    adjusted.push_back(Scaled(r, inverse_scale_));
  }
  // Newest first: each removal then takes the last filter, and none of the others moves.
  for (size_t i = results.size(); i-- > 0;) tracker.RemoveTracker(static_cast<int>(i));
  ReleaseQueue(sampled, true);
}

// Swaps the lists in, so the caller's vectors come back with the earlier contents.
void ObjectDetector::Publish(std::vector<rect>& detect, std::vector<rect>& adjusted, int frame_id) {
  {
    std::lock_guard lock(results_mutex_);
    detect_rects_.swap(detect);
    adjusted_rects_.swap(adjusted);
    result_frame_id_ = frame_id;
    result_ready_ = true;
  }
  // Called on the worker thread after the lock is gone, so the callback can call TakeResult
  // without deadlock.
  if (DetectCallback* callback = callback_.load()) callback->OnDetectDone();
}

// `local` only chooses the wording of the log line; both kinds give back one hold per entry.
void ObjectDetector::ReleaseQueue(std::vector<HeldFrame>& queue, bool local) {
  for (HeldFrame& held : queue) {
    if (local) {
      DETECTOR_LOG(VERBOSE, "local queue release frame %d", held.id);
    } else {
      DETECTOR_LOG(VERBOSE, "member queue release frame %d", held.id);
    }
    Release(held.frame);
  }
  queue.clear();
}

std::vector<ObjectDetector::HeldFrame> ObjectDetector::TakeQueue() {
  // Clearing the flag and taking the queue in one step: no frame can slip in after it.
  std::vector<HeldFrame> queue;
  std::lock_guard lock(queue_mutex_);
  detecting_ = false;
  queue.swap(frame_queue_);
  return queue;
}

// Gives up on the current frame without a result: nothing is published and no callback runs.
void ObjectDetector::AbandonCycle() {
  std::vector<HeldFrame> queue = TakeQueue();
  ReleaseQueue(queue, false);
  EndCycle();
}

void ObjectDetector::EndCycle() {
  HeldFrame detect_frame;
  {
    std::lock_guard lock(queue_mutex_);
    // Emptying detect_frame_ lets Detect accept the next request; the hold itself is given back
    // after the lock is released.
    detect_frame = std::move(detect_frame_);
    detect_frame_ = HeldFrame{};
  }
  DETECTOR_LOG(VERBOSE, "detector release detect frame %d", detect_frame.id);
  Release(detect_frame.frame);
}

void ObjectDetector::Release(const std::shared_ptr<VideoFrame>& frame) {
  FrameManager* pool = frame_manager_.load();
  // An empty entry or a detector without a pool makes this a no-op, so callers need not check.
  if (frame && pool != nullptr) pool->ReleaseFrame(frame);
}
