#pragma once

#include <functional>
#include <memory>

#include "Extensions/Observable.h"
#include "MainWindowPorts.h"
#include "RegionEditWindow.h"

class BorderView;
class ConfigManager;
class MainController;

// The main window as region editing reads and drives it: the control view's frame and scale and
// the powered-by image from the controller, the edit mode from the board, the settings, and the
// camera's part (format, modes, switches) from `cameraState`, all read at every call; the
// selection and the hovered region go to the overlay. Main thread; every part outlives the view.
class RegionEditWindowView final : public IRegionEditWindow {
 public:
  // The camera manager's fields of the state; the other fields are left as they come.
  using CameraState = std::function<RegionEditState()>;

  RegionEditWindowView(MainController& window, BorderView& overlay,
                       std::shared_ptr<Observable<EditMode>> editMode, const ConfigManager& config,
                       CameraState cameraState);

  RegionEditState editState() const override;
  void setSelectedRectId(int id) override;
  void setHoveringRectId(int id) override;
  void renewTrackingArea() override;
  void menuWebsite() override;
  void hideBasePositionPanel() override;

 private:
  MainController& window_;
  BorderView& overlay_;
  std::shared_ptr<Observable<EditMode>> editMode_;
  const ConfigManager& config_;
  CameraState cameraState_;
};
