/*
 * Keeps the main window in step with the camera manager and the control boards. addObservable()
 * connects the handlers and runs several of them once with the current value, so the views match
 * before the first change arrives. Some handlers write observables in turn: a finished connection
 * sets verticalFov from the stored defaults, and onVerticalFovChanged() replaces a value that no
 * button carries. The menu closures come back through performMenuAction(), except the update
 * entry, which goes to onMenuUpdate().
 */
#include "MainController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QCloseEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "BasePositionView.h"
#include "BorderView.h"
#include "Controller/Main/UpdateController.h"
#include "ConnectController.h"
#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/USBManager.h"
#include "Manager/MachManagerDelegate.h"
#include "MetalManager.h"
#include "RegionEditor.h"
#include "ViewAnimation.h"
#include "defaults/UserDefaults.h"
#include "desktop/Desktop.h"
#include "desktop/WebAddress.h"
#include "dispatch/MainQueue.h"

using namespace std::chrono_literals;
using namespace main_window;

namespace {

void MarkSelected(QPushButton* button, bool selected) {
  button->setProperty("isSelected", selected);
  button->setChecked(selected);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Subscriptions

void MainController::addObservable() {
  // The callbacks capture this guarded pointer instead of the bare one; it turns null when the
  // controller is destroyed, and a late notification then does nothing.
  QPointer<MainController> self(this);
  auto& camera = deps_.camera;

  camera.isSpeakerConnect->addValueChanged([self](bool value) {
    if (self) self->onSpeakerConnectChanged(value);
  });
  onSpeakerConnectChanged(camera.isSpeakerConnect->value());

  camera.connectMode->addValueChanged([self](ConnectMode mode) {
    if (self) self->onConnectModeChanged(mode);
  });
  onConnectModeChanged(camera.connectMode->value());

  camera.addRoiObserver(*this, [self](const std::vector<KetrelRoiPair>& output, const std::vector<KetrelRoiPair>& small) {
    if (self) self->onRoiListChanged(output, small);
  });
  camera.addDisplayModeObserver(*this, [self] {
    if (self) self->onDisplayModeChanged();
  });

  // The new value is ignored, as switching tracking on and switching it off both reset the
  // selection.
  camera.isAutoTracking->addValueChanged([self](bool) {
    if (self) self->selectRegion(false, -1);
  });
  selectRegion(false, -1);

  camera.verticalFov->addValueChanged([self](VerticalFovMode mode) {
    if (self) self->onVerticalFovChanged(mode);
  });
  onVerticalFovChanged(camera.verticalFov->value());

  // The board's observables may be unset, so each is tested first. Of these only editMode is also
  // applied at once; the others wait for their first change.
  auto& board = deps_.board;
  if (board.frame) board.frame->addValueChanged([self](const QRectF&) {
      if (self) self->onBoardFrameChanged();
    });
  if (board.advancedEffect) board.advancedEffect->addValueChanged([self](bool on) {
      if (self) self->onAdvancedEffectChanged(on);
    });
  if (board.splitWindow) board.splitWindow->addValueChanged([self](bool split) {
      if (self) self->onSplitWindowChanged(split);
    });
  if (board.mirror) board.mirror->addValueChanged([self](bool mirror) {
      if (!self) return;
      self->setMirror(mirror);
      self->updateFocusRect();
    });
  if (board.editMode) {
    board.editMode->addValueChanged([self](EditMode mode) {
      if (self) self->onEditModeChanged(mode);
    });
    onEditModeChanged(board.editMode->value());
  }
  // The eleventh: the menu closures, handed out through menuEvents().
}

MenuEvents MainController::menuEvents() {
  QPointer<MainController> self(this);
  // The closure keeps only the pointer to the name, so names must outlive it. String literals do.
  auto action = [self](const char* name) {
    return [self, name] {
      if (self) self->performMenuAction(name);
    };
  };
  MenuEvents events;
  events.menuUpdateEvent = [self] {
    if (self) self->onMenuUpdate();
  };
  events.menuAutoDetectEvent = action("menuDetectBody");
  events.menuDetectOnceEvent = action("menuDetectOnce");
  events.menuAutoTrackEvent = action("menuAutoTrack");
  events.menuCleanAllEvent = action("menuCleanAll");
  events.menuWebsiteEvent = action("menuWebsite");
  events.menuTrackAllEvent = action("menuTrackAll");
  events.menuUntrackAllEvent = action("menuUntrackAll");
  return events;
}

void MainController::performMenuAction(std::string_view action) {
  if (action == "menuWebsite") {
    menuWebsite();
    return;
  }
  // Without a handler set, the action is dropped silently.
  if (menuActionHandler) menuActionHandler(action);
}

void MainController::onMenuUpdate() {
  // Setting the mode sends the check (a second one would hide the "up to date" notice).
  auto* updates = deps_.updates;
  if (!updates) return;
  updates->setMode(UpdateMode::manual);
  updates->updateModeLayout();
}

void MainController::onSpeakerConnectChanged(bool connected) {
  // On each board the flag is set before initlayout(), so that the layout is built with the new
  // state.
  deps_.sideBoard.setShouldAudioFit(connected);
  deps_.sideBoard.initlayout();
  deps_.compactBoard.setShouldAudioFit(connected);
  deps_.compactBoard.initlayout();
}

void MainController::onConnectModeChanged(ConnectMode mode) {
  switch (mode) {
    case ConnectMode::searching:
    case ConnectMode::connecting:
      showPopup();
      return;
    case ConnectMode::disconnected:
      showPopup();
      // A lost camera also ends simple mode, if a way back to the full window has been bound.
      if (isSimpleMode && applyFullWindow) applyFullWindow();
      return;
    case ConnectMode::connected:
      break;
  }
  // A stored value that is not an integer of 0..2 counts as missing.
  VerticalFovMode fov = VerticalFovMode::mid;
  if (auto stored = deps_.defaults.Value("VerticalFov"); stored && stored->is_number_integer()) {
    // Read as 64 bits so that the range test sees the whole number: 4294967297 is refused here,
    // while narrowing it to 32 bits first would let it pass as 1. A stored 2 is taken as it is,
    // and 3 leaves mid.
    const auto raw = stored->get<std::int64_t>();
    if (raw >= 0 && raw <= 2) fov = static_cast<VerticalFovMode>(raw);
  }
  deps_.camera.verticalFov->setValue(fov);
  hidePopup();
  // The mode is written back unchanged, so this can matter only to the observers of editMode.
  if (auto& editMode = deps_.board.editMode) editMode->setValue(editMode->value());
  // The boards get their default mode on the first connection only. Later reconnects skip this
  // while needInit stays false, and so keep what was chosen.
  if (needInit) {
    deps_.sideBoard.initlayout();
    deps_.sideBoard.setupDefaultMode();
    deps_.compactBoard.initlayout();
    deps_.compactBoard.setupDefaultMode();
    needInit = false;
  }
  updateControlViewAspect();
  updateNavigatorSize();
  updateFocusRect();
  updateBannerArea();
  deps_.sideBoard.scheduleFrameUpdate();
  // Opacity is used instead of hiding, so the buttons keep their place in the layout when the
  // format has no enableVFov.
  const double alpha = deps_.camera.cameraFormat().enableVFov ? 1.0 : 0.0;
  basePositionView->setAlphaValue(alpha);
  for (QWidget* view : {static_cast<QWidget*>(fov1Button), static_cast<QWidget*>(fov2Button),
                        static_cast<QWidget*>(fov3Button)}) {
    OpacityOf(view)->setOpacity(alpha);
  }
  deps_.camera.isFaceAutoDetect->setValue(true);
}

void MainController::onDisplayModeChanged() {
  updateFocusRect();
  const Display mode = deps_.camera.displayMode->value();
  // The two tests overlap: focus resets the selection and also sets the editor's start transform,
  // topDown does only the first, presentation only the second.
  if (mode == Display::focus || mode == Display::topDown) selectRegion(false, -1);
  if ((mode == Display::focus || mode == Display::presentation) && regionEditor_) {
    regionEditor_->setStartFocusTransform(true);
  }
}

void MainController::attachRegionEditor(RegionEditor* editor) {
  regionEditor_ = editor;
  // The display mode may have been chosen before the editor existed, so the handler is run again
  // to bring the new editor up to date. Passing null just detaches.
  if (editor) onDisplayModeChanged();
}

// Marks the button whose "tag" property equals the mode's number and unmarks the others. If none
// matches, the value is set to mid, which comes back here through the subscription made in
// addObservable().
void MainController::onVerticalFovChanged(VerticalFovMode mode) {
  bool found = false;
  for (QPushButton* button : fovStackView->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    const bool selected = button->property("tag").toInt() == static_cast<int>(mode);
    MarkSelected(button, selected);
    found = found || selected;
  }
  if (!found) deps_.camera.verticalFov->setValue(VerticalFovMode::mid);
}

void MainController::onBoardFrameChanged() {
  if (QWidget* document = scrollView->widget()) {
    // The document is resized before any scrolling, because the scroll bar's maximum follows from
    // its height: 900 of content in a viewport of 600 gives a maximum of 300.
    document->resize(scrollView->viewport()->width(), deps_.sideBoard.contentHeight());
  }
  QScrollBar* vertical = scrollView->verticalScrollBar();
  // The exchange reads the wish and clears it in one step, so it serves a single frame change.
  // With the maximum at 300 that change scrolls to 300, and the next one returns to 0.
  vertical->setValue(std::exchange(boardEndWanted_, false) ? vertical->maximum() : 0);
  scrollView->horizontalScrollBar()->setValue(0);
}

void MainController::onAdvancedEffectChanged(bool on) {
  // Switching off leaves the scroll position and a wish still pending as they are.
  if (!on) return;
  // Now, and again once the board's new frame has sized the document.
  scrollView->verticalScrollBar()->setValue(scrollView->verticalScrollBar()->maximum());
  boardEndWanted_ = true;
}

void MainController::onSplitWindowChanged(bool split) {
  // The choice is also kept in the configuration. onEditModeChanged() calls showNavigator()
  // directly, so hiding the navigator during editing does not overwrite it.
  deps_.config.defaultLargeNavigator = split;
  showNavigator(split);
}

// Applies a mode in three passes whose order matters: the switch sets up the mode itself, the next
// block makes room for any kind of editing, and the camera check then overrides what the switch
// did to basePositionView. The Metal views and the layout come last, when all widths and
// visibilities are settled.
void MainController::onEditModeChanged(EditMode mode) {
  auto& overlay = deps_.overlay;
  switch (mode) {
    case EditMode::fov:
      deps_.log.debug("Edit mode: fov");
      configureEditDrawing(true);
      overlay.setInEditMode(true);
      break;
    case EditMode::ignore:
      deps_.log.debug("Edit mode: ignore");
      basePositionView->hide();
      ignoreView->show();
      manager()->StartIgnoreAreaEditing();
      overlay.setInEditMode(false);
      break;
    case EditMode::none:
      deps_.log.debug("Edit mode: none");
      configureEditDrawing(false);
      basePositionView->show();
      ignoreView->hide();
      editButtonStackView->hide();
      overlay.setInEditMode(false);
      controlBoardWidth = kBoardWidthFull;
      // Brings back the navigator that editing had hidden, following splitWindow; an unset
      // observable counts as not split.
      showNavigator(deps_.board.splitWindow && deps_.board.splitWindow->value());
      break;
  }
  if (mode != EditMode::none) {
    editButtonStackView->show();
    controlBoardWidth = 0;
    showNavigator(false);
  }
  // Has to follow the switch, since EditMode::none has just shown basePositionView for every
  // camera.
  if (!deps_.camera.is360Camera()) {
    basePositionView->hide();
    fovStackView->show();
  }
  updateMetalViewModes();
  layoutViews();
}
