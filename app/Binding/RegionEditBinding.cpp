/*
 * Connects region editing to the main window and disconnects it again. The constructor builds the
 * editor over a view of the window, builds the context menu, commands and event filter over the
 * editor, then hands the window its editor and two handlers. Mouse and key events go to the
 * filter, menu actions to the commands by name.
 */
#include "Binding/RegionEditBinding.h"

#include <QKeyEvent>
#include <QMenu>

#include "BorderView.h"
#include "LayoutViewWidget.h"
#include "MainController.h"
#include "Manager/ConfigManager.h"

RegionEditBinding::RegionEditBinding(Parts parts)
    : window_(parts.window),
      windowView_(parts.window, parts.overlay, parts.editMode, parts.config, std::move(parts.cameraState)),
      pointer_(*parts.window.controlView, parts.window, parts.imageFolder),
      editor_({std::move(parts.service), windowView_, pointer_, parts.localizedString, parts.config.presentRect,
               parts.config.manualFocusRect}),
      contextMenu_(editor_, windowView_, pointer_),
      commands_(editor_, std::move(parts.switches)),
      filter_(parts.window, {editor_, contextMenu_, commands_, parts.localizedString}) {
  // Whichever of the three lies under the pointer gets the events; the overlay is on top.
  filter_.watch(*window_.controlView);
  filter_.watch(*window_.controlMetalWidget);
  filter_.watch(parts.overlay);
  window_.attachRegionEditor(&editor_);
  // Both handlers capture this, so the destructor has to take them back.
  window_.keyHandler = [this](QKeyEvent* event) { return filter_.handleKeyPress(*event); };
  window_.menuActionHandler = [this](std::string_view action) { performMenuAction(action); };
}

// Runs before the members are destroyed, so the window lets go of the editor while it still
// exists.
RegionEditBinding::~RegionEditBinding() {
  window_.attachRegionEditor(nullptr);
  window_.keyHandler = nullptr;
  window_.menuActionHandler = nullptr;
}

bool RegionEditBinding::performMenuAction(std::string_view action) {
  static constexpr std::pair<std::string_view, void (RegionCommands::*)()> kActions[] = {
      {"menuDetectBody", &RegionCommands::menuDetectBody}, {"menuDetectOnce", &RegionCommands::menuDetectOnce},
      {"menuAutoTrack", &RegionCommands::menuAutoTrack},   {"menuCleanAll", &RegionCommands::menuCleanAll},
      {"menuTrackAll", &RegionCommands::menuTrackAll},     {"menuUntrackAll", &RegionCommands::menuUntrackAll},
  };
  // Exact match on the name: "menuTrackAll" runs that command and gives true, "menuTrack" matches
  // nothing and gives false.
  for (const auto& [name, command] : kActions) {
    if (name == action) {
      (commands_.*command)();
      return true;
    }
  }
  return false;
}
