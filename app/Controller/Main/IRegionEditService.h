#pragma once

// The calls region editing makes into the vision service, named as the service names them.
// Coordinates and sizes are camera pixels. Every call answers at once; the service applies
// changes to its regions at its next processed frame, while the Find/Get/Is queries read its
// current state. A call naming an id that no region has changes nothing. Main thread only.
class IRegionEditService {
 public:
  virtual ~IRegionEditService() = default;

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
  // The focus rectangle of the focus and presentation display modes.
  virtual void SetFocusModeManualRect(int x, int y, int width, int height) = 0;
  virtual void GetFocusModeManualRect(int* x, int* y, int* width, int* height) = 0;
  // The banner drag icon and the banner height of a camera that is not a 360-degree camera.
  virtual void GetViewMoveIconRect(int* x, int* y, int* width, int* height) = 0;
  virtual void SetHeightOffsetFor180Video(int offset) = 0;
  // The panorama turn while the base position is edited.
  virtual void setContentOffset(int d) = 0;
};
