#pragma once

#include <memory>

#include "Extensions/Observable.h"
#include "RegionEditor.h"

// The camera manager's switches that drive detection and tracking.
struct DetectionSwitches {
  std::shared_ptr<Observable<bool>> isAutoDetect;
  std::shared_ptr<Observable<bool>> isFaceAutoDetect;
  std::shared_ptr<Observable<bool>> isFaceAutoTracking;
};

// The region commands of the context menu and the application menu. They change no region
// themselves: they queue requests with the vision service or set a switch, whose observers then
// run on the main queue. The selection commands act on the region the editor last remembered
// (selectRectIdx, isRectTrack); with none, the service finds no region and nothing changes.
// Main thread only.
class RegionCommands {
 public:
  // Every switch must be set.
  RegionCommands(RegionEditor& editor, DetectionSwitches switches);

  void menuDetectBody();  // toggles isAutoDetect
  void menuDetectOnce();  // sets isFaceAutoDetect: one detection pass
  void menuAutoTrack();   // toggles isFaceAutoTracking
  void menuCleanAll();
  void menuTrackAll();
  void menuUntrackAll();
  void menuTrack();  // toggles the region's tracking, then drops the selection
  void menuPin();
  void menuDelete();  // the selection stays
  void menuTransform();

 private:
  RegionEditor& editor_;
  DetectionSwitches switches_;
};
