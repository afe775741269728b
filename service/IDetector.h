#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DetectorRect.h"
#include "FaceNetwork.h"
#include "Nv12Buffer.h"
#include "dispatch/SerialQueue.h"

// The service's own face detector, used in place of the engine's network when the process
// runs translated. It runs one request at a time on its own serial queue over a copy of the
// frame, and publishes the faces (working-frame rectangles, best first) under its result lock
// for the facade's per-frame step to collect.
class IDetector {
 public:
  struct Options {
    // The network; empty or unloadable leaves the detector without a model, which it
    // tolerates: it then never starts a request.
    std::unique_ptr<FaceNetwork> network;
    bool translated = false;
    // System log lines; the default writes to syslog.
    std::function<void(const std::string&)> system_log;
    // Diagnostic lines on the outputs; the default writes to standard output.
    std::function<void(const std::string&)> diagnostics;
  };

  static constexpr const char* kQueueLabel = "com.tarrow.nemba.queue";
  static constexpr float kConfThreshold = FaceOutputDecoder::kConfThreshold;
  static constexpr float kNmsThreshold = FaceOutputDecoder::kNmsThreshold;
  static constexpr float kAreaThreshold = FaceOutputDecoder::kAreaThreshold;
  // The service's own model, prior-box layout, looked up in the model folder first.
  static constexpr const char* kModelResource = "FaceDetector.onnx";
  // The shipped anchor-grid model, used when the folder holds no service model.
  static constexpr const char* kShippedModel = "blazeface/face_detection_back_256x256_barracuda.onnx";

  // The one detector of the process, made on first use (once, also under concurrent calls).
  static IDetector& shared();
  // What shared() is made with: the model found in `model_folder` (the engine's model folder
  // when empty) and the process's translation status.
  static Options DefaultOptions(const std::string& model_folder = {});

  explicit IDetector(Options options);
  ~IDetector();
  IDetector(const IDetector&) = delete;
  IDetector& operator=(const IDetector&) = delete;

  bool runningWithRosetta() const { return runningWithRosetta_; }
  bool modelLoaded() const { return model_loaded_; }
  // Set once at set-up, before any request: the source is a 360-degree panorama.
  void setSrcType(bool is_360) { srcType_.store(is_360); }
  bool srcType() const { return srcType_.load(); }

  // detectWithYUVPixelBuffer: starts a request on a copy of the frame and returns at once;
  // does nothing while a request is queued or running, or without a model.
  void detect(const Nv12View& frame);

  // The last published result, each read under the result lock.
  std::int64_t rectsCount() const;
  bool isUpdated() const;
  void setIsUpdated(bool updated);
  std::vector<DetectorRect> origRects() const;
  // The facade's read as one step: when a result is waiting, copies it, clears isUpdated and
  // answers true; otherwise leaves `rects` alone and answers false.
  bool TakeResult(std::vector<DetectorRect>& rects);

  bool inDetect() const { return inDetect_.load(std::memory_order_acquire); }
  // Size recorded with the running (or last) request.
  double src_width() const;
  double src_height() const;
  // Start of the running (or last) request, milliseconds since 1970.
  std::optional<double> time() const;
  // Waits until the request queued before this call has finished (tests and shutdown).
  void WaitForRequest();

 private:
  void performVisionRequest();
  void handleFaceDetectorOutput(std::vector<DetectorRect>& faces);
  void Log(const std::string& line) const;

  std::unique_ptr<FaceNetwork> network_;
  bool model_loaded_ = false;
  bool runningWithRosetta_ = false;
  std::function<void(const std::string&)> system_log_;
  std::function<void(const std::string&)> diagnostics_;

  std::atomic<bool> srcType_{false};
  std::atomic<bool> inDetect_{false};
  std::atomic<bool> alive_{true};

  // Written by detect() only while idle, read by the request: inDetect_ orders the two.
  Nv12Buffer frame_;
  std::vector<DetectorRect> faces_;

  mutable std::mutex request_mutex_;  // src_width, src_height, time
  double src_width_ = 0.0;
  double src_height_ = 0.0;
  std::optional<double> time_;

  mutable std::mutex result_mutex_;  // the published result
  std::vector<DetectorRect> origRects_;
  std::int64_t rectsCount_ = 0;
  bool isUpdated_ = false;

  // Last, so that it stops (after the work in hand) before the fields above go.
  SerialQueue visionQueue_{kQueueLabel};
};
