#include "RegionCommands.h"

#include <stdexcept>

RegionCommands::RegionCommands(RegionEditor& editor, IRegionEditService& service, DetectionSwitches switches)
    : editor_(editor), service_(service), switches_(std::move(switches)) {
  if (!switches_.isAutoDetect || !switches_.isFaceAutoDetect || !switches_.isFaceAutoTracking)
    throw std::invalid_argument("RegionCommands: every detection switch must be given");
}

void RegionCommands::menuDetectBody() { switches_.isAutoDetect->modifyValue([](bool& on) { on = !on; }); }
void RegionCommands::menuDetectOnce() { switches_.isFaceAutoDetect->setValue(true); }
void RegionCommands::menuAutoTrack() { switches_.isFaceAutoTracking->modifyValue([](bool& on) { on = !on; }); }
void RegionCommands::menuCleanAll() { service_.ClearAllRect(); }
void RegionCommands::menuTrackAll() { service_.TrackAllRects(); }
void RegionCommands::menuUntrackAll() { service_.UntrackAllRects(); }
void RegionCommands::menuTrack() { editor_.menuTrack(); }
void RegionCommands::menuPin() { editor_.menuPin(); }
void RegionCommands::menuDelete() { editor_.menuDelete(); }
void RegionCommands::menuTransform() { editor_.menuTransform(); }
