#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Dictionary.h"
#include "LayoutResult.h"
#include "video/PixelBuffer.h"

// What the camera manager, the main window and region editing ask of the vision service: one
// facade per connection, set up for the camera's size, fed one frame at a time, tuned by the
// settings and switches, edited over the preview, and released before it is dropped. Methods
// report trouble only in the service's log.
//
// Threads: imageProcessWithPixelBuffer comes from the frame threads; the window's and region
// editing's calls from the main thread; everything else from the main thread or the search's
// queue. Completions and layout deliveries arrive on the main queue;
// the detect closures on the service's processing queue. Once released, nothing is called back
// except the completions of frames already handed in.
class IVisionService {
 public:
  // Each frame's five region lists; the result is valid during the call only.
  using LayoutCallback = std::function<void(const LayoutResult& layout)>;
  using Callback = std::function<void()>;

  virtual ~IVisionService() = default;

  // Lifecycle.
  virtual void initManager() = 0;
  virtual void setup(double src_w, double src_h, double dst_w, double dst_h, double control_w, double control_h,
                     double process_w, double process_h, bool is_360, const char* db_path) = 0;
  virtual void reset(double width, double height) = 0;
  virtual void releaseKetrelInst() = 0;

  // Frames: `complete` runs on the main queue once the frame is done (or refused).
  virtual void imageProcessWithPixelBuffer(const std::shared_ptr<PixelBuffer>& frame, Callback complete) = 0;

  // Observers.
  virtual void addDetectObservable(Callback callback) = 0;
  virtual void addDetectOnceObservable(Callback callback) = 0;
  virtual void addLayoutObservable(LayoutCallback callback) = 0;

  // Talker direction.
  virtual void setAngle(int angle, int enable) = 0;
  virtual void EnableBeamforming(bool enable) = 0;

  // Tuning pushed from the settings.
  virtual void SetVoiceAngleOffset(int degrees) = 0;
  virtual void SetStableROITolerance(int minimum, int maximum) = 0;
  virtual void SetBeamformingHightlightTime(int ms) = 0;
  virtual void SetSpeakerClearTime(int ms) = 0;
  virtual void SetMinRectSideLength(int length) = 0;
  virtual void SetFocusModeROIExtendPixel(std::uint32_t pixels) = 0;
  virtual void SetAngleTolerance(int degrees) = 0;
  virtual void SetDetectResultOverlappingThreshold(float threshold) = 0;
  virtual void SetDetectRectDirtyThreshold(int threshold) = 0;
  virtual void SetPIPEnlargeScaleLimit(float limit) = 0;
  virtual void SetMaxGridCount(int count) = 0;
  virtual void SetTrackerType(std::int64_t type) = 0;
  virtual void SetFaceEnlargeRatio(double ratio) = 0;
  virtual void SetDetectConfThreshold(float threshold) = 0;
  virtual void SetVideoPanWeight(float weight) = 0;
  virtual void SetTransitionFrameCount(int frames) = 0;
  virtual void EnableROIAutoMerge(bool enable) = 0;
  virtual void SetPIPSmallWindowSize(std::int64_t size) = 0;
  virtual void SetMinSrcHeightScale(float scale) = 0;
  virtual void SetManualFocusRectInitPlace(int x, int y, int width, int height) = 0;
  virtual void SetPresentRectInitPlace(int x, int y, int width, int height) = 0;

  // Switches, modes and outlines.
  virtual void EnableAutoDetectTracking() = 0;
  virtual void DisableAutoDetectTracking() = 0;
  virtual void EnableAccumulateDetection(bool enable) = 0;
  virtual bool GetAccumulateDetectionStatus() const = 0;
  virtual void enableAutoDetect(bool enable, int interval_ms) = 0;
  virtual void detectOnce() = 0;
  virtual void setDisplayMode(std::int64_t display_id) = 0;
  virtual void setFitMode(std::int64_t mode) = 0;
  virtual void enableSmallVideoWindow(bool enable) = 0;
  virtual void DrawNormalRect(bool draw) = 0;
  virtual void DrawTrackingRect(bool draw) = 0;
  virtual void DrawIgnoreRect(bool draw) = 0;

  // The main window's drawing and editing switches.
  virtual void enableDrawRefLine(bool enable) = 0;
  virtual void enableDrawRect(bool enable) = 0;
  virtual void StartIgnoreAreaEditing() = 0;
  virtual void EndIgnoreAreaEditing(bool commit) = 0;
  virtual void setMirror(bool mirror) = 0;
  virtual void setDatumPoint() = 0;

  // Region editing. Coordinates and sizes are camera pixels. Every call answers at once; the
  // service applies changes to its regions at its next processed frame, while the Find/Get/Is
  // queries read its current state. A call naming an id that no region has changes nothing.
  //
  // The region under (x, y): its tracked and detected flags and its id (0 and false when none).
  virtual bool FindRect(int x, int y, bool* is_track, bool* is_detect, int* idx) = 0;
  // The rubber band; the service orders the corners. Four zeros remove it.
  virtual void SetTempRect(int start_x, int start_y, int end_x, int end_y) = 0;
  // A new region, or a new ignore area while ignore areas are edited.
  virtual void AddNewRect(int start_x, int start_y, int end_x, int end_y) = 0;
  virtual void RemoveRect(bool flag, int idx) = 0;
  virtual void ChangeRectTracked(bool flag, int idx) = 0;
  virtual void ClearAllRect() = 0;
  virtual void TrackAllRects() = 0;
  virtual void UntrackAllRects() = 0;
  // Pins an unpinned region, unpins a pinned one.
  virtual void PinRect(int idx) = 0;
  virtual bool IsRectPinned(int idx) = 0;
  // Holds region idx for moving and resizing; false when it cannot be held.
  virtual bool StartTransformRect(int unused, int idx) = 0;
  virtual void EndTransformRect() = 0;
  virtual void GetTransformingRect(int* x, int* y, int* width, int* height) = 0;
  virtual void SetTransformingRect(int x, int y, int width, int height) = 0;
  // The focus rectangle of the focus and presentation display modes; -1s while there is none.
  virtual void SetFocusModeManualRect(int x, int y, int width, int height) = 0;
  virtual void GetFocusModeManualRect(int* x, int* y, int* width, int* height) = 0;
  // The banner drag icon and the banner height of a camera that is not a 360-degree camera.
  virtual void GetViewMoveIconRect(int* x, int* y, int* width, int* height) = 0;
  virtual void SetHeightOffsetFor180Video(int offset) = 0;
  // The panorama turn while the base position is edited.
  virtual void setContentOffset(int d) = 0;
};
