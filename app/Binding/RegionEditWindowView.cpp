/*
 * Gathers the state region editing asks for and passes its changes on to the window and overlay.
 * The state starts from the camera's callback and is completed from the widgets and settings;
 * nothing is cached, so each call sees current values.
 */
#include "Binding/RegionEditWindowView.h"

#include <QLabel>

#include "BasePositionView.h"
#include "BorderView.h"
#include "MainController.h"
#include "Manager/ConfigManager.h"

namespace {

EditRect ToEditRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

}  // namespace

RegionEditWindowView::RegionEditWindowView(MainController& window, BorderView& overlay,
                                           std::shared_ptr<Observable<EditMode>> editMode,
                                           const ConfigManager& config, CameraState cameraState)
    : window_(window),
      overlay_(overlay),
      editMode_(std::move(editMode)),
      config_(config),
      cameraState_(std::move(cameraState)) {}

RegionEditState RegionEditWindowView::editState() const {
  // An empty callback gives a default state. The fields assigned below replace whatever the
  // callback put in them.
  RegionEditState state = cameraState_ ? cameraState_() : RegionEditState{};
  state.controlViewFrame = ToEditRect(window_.controlView->geometry());
  state.controlViewWidthMultiple = window_.controlViewWidthMultiple;
  state.controlViewHeightMultiple = window_.controlViewHeightMultiple;
  // Cleared first, so a hidden image leaves no frame.
  state.powerbyFrame.reset();
  // isHidden() looks at the widget's own flag; isVisible() would also be false while the window is
  // not shown.
  if (!window_.powerbyImage->isHidden()) state.powerbyFrame = ToEditRect(window_.powerbyImage->geometry());
  state.editMode = editMode_ ? editMode_->value() : EditMode::none;
  state.showPowerby = config_.showPowerby;
  state.enableNewDetectLayout = config_.enableNewDetectLayout;
  return state;
}

void RegionEditWindowView::setSelectedRectId(int id) { overlay_.setSelectedRectId(id); }
void RegionEditWindowView::setHoveringRectId(int id) { overlay_.setHoveringRectId(id); }
// Makes Qt send mouse moves with no button pressed, which hovering needs.
void RegionEditWindowView::renewTrackingArea() { window_.controlView->setMouseTracking(true); }
void RegionEditWindowView::menuWebsite() { window_.menuWebsite(); }
void RegionEditWindowView::hideBasePositionPanel() { window_.basePositionView->hide(); }
