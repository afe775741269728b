#pragma once

#include "KetrelTypes.h"

class IKETREL_FRAME_MANAGER;

// Told on the detector's thread, with no lock held, when a new result has been published.
class DetectCallback {
 public:
  virtual void OnDetectDone() = 0;

 protected:
  ~DetectCallback() = default;
};

// Finds the people (faces) in selected pool frames on its own thread and reports them in the
// pixels of the frames handed to the bound pool. Created with CreateIKetrelDetectorObject and
// destroyed only with ReleaseIKetrelDetectorObject; destroying it stops the worker.
class IKETREL_DETECTOR {
 public:
  virtual ~IKETREL_DETECTOR() = default;

  // While running: true exactly when width, height, is_360, model and type equal the running
  // ones (the threshold is not compared). Otherwise starts the worker; false for a size that is
  // not positive.
  virtual bool Initialize(int width, int height, bool is_360, Ketrel_Detect_Model model, float threshold,
                          Ketrel_FrameBufferType type) = 0;
  // Stored when at least 100.
  virtual void SetMinRectSideLength(int length) = 0;
  // Follows each detection through the frames queued meanwhile (on by default).
  virtual void EnableReinforcementDetect(bool enable) = 0;
  virtual void Stop() = 0;
  // Hands over one pool frame. With do_detect and no detection running it becomes the detect
  // frame; while a detection runs, frames are queued for the refinement. With do_detect,
  // returns whether this frame became the detect frame: false when a detection is still
  // running (the request is skipped, the frame only queued), so a caller can ask again.
  // Without do_detect, returns whether a detect frame is held. False also when not running, no
  // pool is bound, the id is unknown, or a detect frame lacks the planes the mode needs
  // (network: BGR and gray; caller rects: gray).
  virtual bool Detect(int frame_id, bool do_detect) = 0;
  // Fetches a newly published result once: returns its detect frame's id, or -1 (nothing new,
  // or not running, count then untouched); count gets the number of fetched rects.
  virtual int GetDetectRectsCount(int* count) = 0;
  // Copies the fetched result; -1 when not running or count differs from the fetched size.
  virtual int GetDetectRects(rect* detect, rect* adjusted, int count) = 0;
  virtual void SetDetectCallback(DetectCallback* callback) = 0;
  // Must precede the first Detect; the pool must outlive the detector.
  virtual void SetFrameManager(IKETREL_FRAME_MANAGER* frame_manager) = 0;
  // true: the network face detector; false: rects the caller supplies with SetDetectRects.
  virtual void SetKetrelDetectorMode(bool network) = 0;
  // The caller's own detections for the current detect frame, in working pixels (source
  // pixels x the working scale). Ignored when not running or for a negative count.
  virtual void SetDetectRects(rect* rects, int count) = 0;
};
