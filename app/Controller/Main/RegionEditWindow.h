#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "EditGeometry.h"
#include "Manager/CameraManagerTypes.h"
#include "MouseState.h"
#include "ViewModels/EditMode.h"

// What region editing reads from the main window, the camera manager, the control board and the
// settings, fetched afresh for every event. Field names are those of the owners.
struct RegionEditState {
  // Main window: the control view's frame in content-view points and its camera pixels per point.
  EditRect controlViewFrame;
  double controlViewWidthMultiple = 1.0;
  double controlViewHeightMultiple = 1.0;
  // The powered-by image's frame in content-view points, when it is shown.
  std::optional<EditRect> powerbyFrame;

  // Camera manager.
  double cameraWidth = 1920;  // cameraFormat
  double cameraHeight = 1080;
  bool is360Camera = false;
  bool connected = false;  // connectMode is connected
  Display displayMode = Display::compose;
  bool isAutoDetect = false;
  bool isAutoTracking = false;
  bool isFaceAutoTracking = false;
  bool drawNormalRect = true;
  bool drawTrackingRect = true;
  double focusRectAspectRatio = 0.5625;

  // Control board.
  EditMode editMode = EditMode::none;

  // Settings.
  bool showPowerby = false;
  bool enableNewDetectLayout = false;
};

// The main window as region editing drives it. Main thread only.
class IRegionEditWindow {
 public:
  virtual ~IRegionEditWindow() = default;
  virtual RegionEditState editState() const = 0;
  // The overlay's selectedRectId and hoveringRectId; the overlay redraws.
  virtual void setSelectedRectId(int id) = 0;
  virtual void setHoveringRectId(int id) = 0;
  // Entered, exited and moved events over the whole control view, also without a button.
  virtual void renewTrackingArea() = 0;
  // Opens the maker's web page.
  virtual void menuWebsite() = 0;
  // Hides the base-position panel (a region was held for editing from the application menu).
  virtual void hideBasePositionPanel() = 0;
};

// The pointer's cursor over the control view and the content view's tool tip.
class IRegionPointerFeedback {
 public:
  virtual ~IRegionPointerFeedback() = default;
  // The state's cursor image at its hot spot; the arrow for none and noDraw.
  virtual void cursorForMouseState(MouseState state) = 0;
  virtual void setToolTip(const std::string& text) = 0;
  virtual void removeToolTips() = 0;
};

// A language-table lookup: the text of a key (the key itself when missing).
using LocalizedString = std::function<std::string(std::string_view key)>;
