#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IKETREL_DETECTOR.h"
#include "KetrelTypes.h"

class CorrelationTracker;
class DetectorImp;
class FrameManager;
class VideoFrame;

// The detection worker: one thread that runs a back-end on one detect frame at a time, removes
// the duplicates of the 360-degree seam, optionally follows each result through the frames
// queued meanwhile, and publishes detect and adjusted rects in source pixels.
class ObjectDetector {
 public:
  enum State : int { kStopped = 0, kStarting = 1, kRunning = 2, kFailed = 3 };
  // Builds the back-end for a mode (true: network); null or a throw fails the worker.
  using BackendFactory = std::function<std::unique_ptr<DetectorImp>(bool network)>;

  static constexpr int kNetworkSampleCap = 5;
  static constexpr int kCallerSampleCap = 30;
  static constexpr size_t kRectRoom = 1000;
  // Frames queued for the refinement while one detection runs; past this the queue is thinned
  // evenly (the detect frame and the newest stay), as the refinement samples at most 30 anyway.
  static constexpr size_t kMaxQueuedFrames = 64;

  ObjectDetector();
  ~ObjectDetector();
  ObjectDetector(const ObjectDetector&) = delete;
  ObjectDetector& operator=(const ObjectDetector&) = delete;

  // Starts the worker; returns once it runs (true) or failed to set up (false, state failed):
  // a threshold outside [0, 1] or a network model that cannot be loaded fails here, not at the
  // first detection.
  bool Run(int width, int height, bool is_360, Ketrel_Detect_Model model, float threshold,
           Ketrel_FrameBufferType type);
  // Joins the worker, gives back every held frame use and empties the published lists.
  void Stop();
  bool Detect(int frame_id, bool do_detect);
  // Rects in working pixels. Non-finite, empty or off-frame rects are left out with a log line,
  // and at most kRectRoom are kept.
  void SetDetectRects(const rect* rects, int count);
  // Copies a result published since the last call into the two lists and returns its frame id;
  // -1 (lists untouched) when there is none.
  int TakeResult(std::vector<rect>& detect, std::vector<rect>& adjusted);

  int state() const { return state_.load(); }
  bool IsRunning() const { return state_.load() == kRunning; }
  float scale() const { return scale_; }
  float inverse_scale() const { return inverse_scale_; }
  bool mode() const { return mode_.load(); }
  void SetMode(bool network) { mode_.store(network); }
  void EnableReinforcement(bool enable) { reinforcement_.store(enable); }
  void SetMinRectSideLength(int length);
  int min_rect_side_length() const { return min_rect_side_length_.load(); }
  void SetDetectCallback(DetectCallback* callback) { callback_.store(callback); }
  void SetFrameManager(FrameManager* frame_manager) { frame_manager_.store(frame_manager); }
  void SetBackendFactory(BackendFactory factory);

 private:
  // A frame with one use taken from its pool, given back by pointer so that a frame the pool
  // has since trimmed still gets its use back.
  struct HeldFrame {
    int id = -1;
    std::shared_ptr<VideoFrame> frame;
  };

  void _object_detecting_thread();
  // One detection on the detect frame, from the back-end call to giving the frame back.
  void RunCycle(DetectorImp& backend, CorrelationTracker& tracker, const HeldFrame& detect_frame);
  void Refine(CorrelationTracker& tracker, const std::vector<rect>& results, const std::vector<HeldFrame>& queue,
              int cap, std::vector<rect>& adjusted);
  void Publish(std::vector<rect>& detect, std::vector<rect>& adjusted, int frame_id);
  // Gives back the uses of queued (or, when local, sampled) frames and empties the list.
  void ReleaseQueue(std::vector<HeldFrame>& queue, bool local);
  // Ends the detecting phase: later frames are no longer queued; returns those that were.
  std::vector<HeldFrame> TakeQueue();
  // A cycle that publishes nothing: gives back the queued frames and the detect frame.
  void AbandonCycle();
  void EndCycle();
  void Release(const std::shared_ptr<VideoFrame>& frame);
  bool HasPlanes(const VideoFrame& frame, bool network) const;
  std::unique_ptr<DetectorImp> MakeBackend(bool network);
  void JoinWorker();
  // With queue_mutex_ held: room for one more queued frame.
  void ThinQueueLocked();
  void Idle(std::unique_lock<std::mutex>& lock, int milliseconds);

  std::thread worker_;
  std::atomic<int> state_{kStopped};
  std::mutex state_mutex_;
  std::condition_variable state_changed_;

  std::atomic<bool> mode_{false};
  std::atomic<bool> awaiting_caller_rects_{false};
  std::atomic<bool> reinforcement_{true};
  std::atomic<DetectCallback*> callback_{nullptr};
  std::atomic<FrameManager*> frame_manager_{nullptr};
  std::atomic<int> min_rect_side_length_{100};

  std::mutex caller_rects_mutex_;
  std::vector<rect> caller_rects_;

  // One lock for the detect frame, the detecting flag and the queue: Detect and the worker
  // change them together.
  std::mutex queue_mutex_;
  std::condition_variable wake_;
  HeldFrame detect_frame_;
  bool detecting_ = false;
  std::vector<HeldFrame> frame_queue_;

  std::mutex results_mutex_;
  std::vector<rect> detect_rects_;
  std::vector<rect> adjusted_rects_;
  int result_frame_id_ = -1;
  bool result_ready_ = false;

  std::mutex factory_mutex_;
  BackendFactory factory_;

  float scale_ = 1.0f;
  float inverse_scale_ = 1.0f;
  // The working frame (the pool's size rule, 360-degree strip included) the caller rects must meet.
  std::atomic<float> working_width_{0.0f};
  std::atomic<float> working_height_{0.0f};
  float threshold_ = 0.6f;
  bool is_360_ = true;
  Ketrel_Detect_Model model_ = kKetrelDefaultDetectModel;
  Ketrel_FrameBufferType buffer_type_ = 0;
};
