/*
 * Declares the adapter that owns an ObjectDetector and adds what the two-step fetch needs: a copy
 * of the last taken result and the settings it was started with. A caller initializes, submits
 * frames, asks for the count and then passes that same count to get the rectangles.
 */
#pragma once

#include <mutex>
#include <vector>

#include "IKETREL_DETECTOR.h"
#include "ObjectDetector/ObjectDetector.h"

// The detector behind the exported interface. GetDetectRectsCount fills the fetched copies and
// GetDetectRects copies them out; a mutex keeps those and Initialize safe from any thread.
class Detector_Impl : public IKETREL_DETECTOR {
 public:
  Detector_Impl();
  ~Detector_Impl() override;

  bool Initialize(int width, int height, bool is_360, Ketrel_Detect_Model model, float threshold,
                  Ketrel_FrameBufferType type) override;
  void SetMinRectSideLength(int length) override;
  void EnableReinforcementDetect(bool enable) override;
  void Stop() override;
  bool Detect(int frame_id, bool do_detect) override;
  int GetDetectRectsCount(int* count) override;
  int GetDetectRects(rect* detect, rect* adjusted, int count) override;
  void SetDetectCallback(DetectCallback* callback) override;
  void SetFrameManager(IKETREL_FRAME_MANAGER* frame_manager) override;
  void SetKetrelDetectorMode(bool network) override;
  void SetDetectRects(rect* rects, int count) override;

  ObjectDetector& object_detector() { return object_detector_; }

 private:
  ObjectDetector object_detector_;
  std::mutex mutex_;
  // The settings from the last Initialize that found the detector stopped; while it runs, a
  // repeated Initialize is compared against them.
  int width_ = 0;
  int height_ = 0;
  bool is_360_ = false;
  Ketrel_Detect_Model model_ = kKetrelDefaultDetectModel;
  Ketrel_FrameBufferType type_ = 0;
  // Both vectors and the frame id come from one TakeResult call and change only under the mutex.
  std::vector<rect> fetched_detect_;
  std::vector<rect> fetched_adjusted_;
  // Stays -1 until a result has been fetched.
  int fetched_frame_id_ = -1;
};
