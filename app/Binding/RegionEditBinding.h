#pragma once

#include <QMenu>

#include <filesystem>
#include <memory>
#include <string_view>

#include "Binding/RegionEditWindowView.h"
#include "QtRegionPointerFeedback.h"
#include "RegionCommands.h"
#include "RegionContextMenu.h"
#include "RegionEditFilter.h"
#include "RegionEditor.h"

class ConfigManager;
class MainController;

// Region editing installed on the main window's preview: the mouse filter on the control view,
// its picture and its overlay, the controller's key handling and the application menu's region
// actions ("menuDetectBody", "menuDetectOnce", "menuAutoTrack", "menuCleanAll", "menuTrackAll",
// "menuUntrackAll"; other names are ignored). Its editor is the window's one region editor: the
// window's own selection, focus-rectangle and edit-offset operations go to it.
//
// Main thread. Every part outlives this object, which takes its handlers back when destroyed.
class RegionEditBinding {
 public:
  struct Parts {
    MainController& window;
    BorderView& overlay;  // the window's overlay
    // The vision service current at each call.
    std::function<std::shared_ptr<IVisionService>()> service;
    DetectionSwitches switches;
    std::shared_ptr<Observable<EditMode>> editMode;
    ConfigManager& config;  // the focus and presenter rectangles are stored in it
    RegionEditWindowView::CameraState cameraState;
    std::filesystem::path imageFolder;  // the cursor images
    LocalizedString localizedString;
  };

  explicit RegionEditBinding(Parts parts);
  ~RegionEditBinding();
  RegionEditBinding(const RegionEditBinding&) = delete;
  RegionEditBinding& operator=(const RegionEditBinding&) = delete;

  RegionEditor& editor() { return editor_; }
  RegionEditFilter& filter() { return filter_; }

  // Runs a region action of the application menu; false for a name that is none.
  bool performMenuAction(std::string_view action);

 private:
  MainController& window_;
  RegionEditWindowView windowView_;
  QtRegionPointerFeedback pointer_;
  RegionEditor editor_;
  RegionContextMenu contextMenu_;
  RegionCommands commands_;
  RegionEditFilter filter_;
};
