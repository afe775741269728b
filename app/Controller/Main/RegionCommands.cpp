/*
 * Carries out menu choices by forwarding them: detection commands write shared switches, commands
 * for all regions go to the vision service, and those for one region go through the editor, which
 * adds the id and tracking flag it holds.
 */
#include "RegionCommands.h"

#include <stdexcept>

RegionCommands::RegionCommands(RegionEditor& editor, DetectionSwitches switches)
    : editor_(editor), switches_(std::move(switches)) {
  // Tests the member, not the parameter, whose pointers are null once moved from.
  if (!switches_.isAutoDetect || !switches_.isFaceAutoDetect || !switches_.isFaceAutoTracking)
    throw std::invalid_argument("RegionCommands: every detection switch must be given");
}

void RegionCommands::menuDetectBody() { switches_.isAutoDetect->modifyValue([](bool& on) { on = !on; }); }
void RegionCommands::menuDetectOnce() { switches_.isFaceAutoDetect->setValue(true); }
void RegionCommands::menuAutoTrack() { switches_.isFaceAutoTracking->modifyValue([](bool& on) { on = !on; }); }
void RegionCommands::menuCleanAll() { editor_.service()->ClearAllRect(); }
void RegionCommands::menuTrackAll() { editor_.service()->TrackAllRects(); }
void RegionCommands::menuUntrackAll() { editor_.service()->UntrackAllRects(); }
void RegionCommands::menuTrack() { editor_.menuTrack(); }
void RegionCommands::menuPin() { editor_.menuPin(); }
void RegionCommands::menuDelete() { editor_.menuDelete(); }
void RegionCommands::menuTransform() { editor_.menuTransform(); }
