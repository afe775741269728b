/*
 * Handles the window's buttons, its notification bar and its connect popup, mostly by writing
 * observable values and calling the vision service. A field-of-view edit starts in
 * setupBasePositionView, which records the value to go back to; setFov applies a choice at once,
 * and onClickEditCancel or onClickEditOK settles it and sets the edit mode to none. Bar and split
 * state together decide the base panel's place, so setupControlBoard has to run after the bar is
 * shown or hidden.
 */
#include "MainController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QApplication>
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

#include "AppDelegate.h"
#include "BasePositionView.h"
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

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Controls

void MainController::initlayout() {
  if (QWidget* board = deps_.sideBoard.view()) {
    // The scroll area takes ownership of the board here; with resizing off the board keeps its own
    // size and is scrolled.
    scrollView->setWidget(board);
    scrollView->setWidgetResizable(false);
  }
  scrollView->verticalScrollBar()->setValue(0);
  if (QWidget* compact = deps_.compactBoard.view()) {
    compact->setParent(smallControlBoardView);
    compact->setGeometry(0, 0, kBoardWidthCompact, 128);
  }
  scrollView->show();
  smallControlBoardView->hide();
  setupControlBoard();
  // Clears the popup except for the connect screen. Deletion is deferred to the event loop, so the
  // widgets still exist while this loop runs.
  for (QWidget* child : popupView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != connectController) child->deleteLater();
  }
  connectController->setParent(popupView);
  connectController->setGeometry(QRect(QPoint(0, 0), popupView->size()));
  navigatorBottom = deps_.config.showPowerby ? 41 : 0;
  powerbyImage->setVisible(deps_.config.showPowerby);
  basePositionView->setup();
  // Tool tips at once: the style's wake-up delay is the window's business, not a default.
  deps_.defaults.SetValue("NSInitialToolTipDelay", 1);
}

void MainController::setupControlBoard() {
  if (auto& split = deps_.board.splitWindow) split->setValue(split->value());
  const bool s = deps_.board.splitWindow && deps_.board.splitWindow->value();
  // Reads the bar's own hidden flag, which is right even before the window is shown, when
  // isVisible() would be false. A showing bar in a split window gives 750 beside the bar and 250
  // for the corner; otherwise the corner gets 750. Both numbers are set together, so they never
  // tie.
  if (notifyView->isHidden()) {
    basePositionNotifyPriority = kLowPriority;
    basePositionContentPriority = kHighPriority;
  } else {
    basePositionNotifyPriority = s ? kHighPriority : kLowPriority;
    basePositionContentPriority = s ? kLowPriority : kHighPriority;
  }
  layoutViews();
}

void MainController::configureEditDrawing(bool on) {
  if (on) {
    basePositionView->show();
    fovStackView->show();
    manager()->enableDrawRefLine(deps_.camera.is360Camera());
    manager()->enableDrawRect(false);
  } else {
    basePositionView->hide();
    fovStackView->hide();
    manager()->enableSmallVideoWindow(true);
    manager()->setDatumPoint();
  }
}

// Must read the camera's value before the edit begins, since setFov overwrites it from then on and
// Cancel restores from currentCameraFov.
void MainController::setupBasePositionView() {
  currentCameraFov = deps_.camera.verticalFov->value();
  // OK without a choice must change nothing: the choice starts at the current value.
  tempCameraFov = currentCameraFov;
  if (deps_.board.editMode) deps_.board.editMode->setValue(EditMode::fov);
}

// Shows the choice at once but leaves currentCameraFov alone. Starting from mid, a click on the
// first button sets the camera and tempCameraFov to top; Cancel then writes mid back, while OK
// keeps top.
void MainController::setFov(VerticalFovMode mode) {
  tempCameraFov = mode;
  deps_.camera.verticalFov->setValue(mode);
  if (!deps_.camera.is360Camera()) manager()->ClearAllRect();
}

void MainController::onClickFOV1() {
  deps_.log.debug("onClickFOV1");
  setFov(VerticalFovMode::top);
}
void MainController::onClickFOV2() {
  deps_.log.debug("onClickFOV2");
  setFov(VerticalFovMode::mid);
}
void MainController::onClickFOV3() {
  deps_.log.debug("onClickFOV3");
  setFov(VerticalFovMode::down);
}

void MainController::onClickEditCancel() {
  auto& editMode = deps_.board.editMode;
  // Has to be tested before the mode is reset below, or the old field of view would not come back.
  if (editMode && editMode->value() == EditMode::fov) {
    if (currentCameraFov != tempCameraFov) deps_.camera.verticalFov->setValue(currentCameraFov);
    manager()->setContentOffset(0);
    if (regionEditor_) regionEditor_->resetEditOffset();
  }
  if (editMode) editMode->setValue(EditMode::none);
  manager()->EndIgnoreAreaEditing(false);
  selectRegion(false, -1);
}

void MainController::onClickEditOK() {
  auto& editMode = deps_.board.editMode;
  // setFov already gave the camera this value; the rectangles are cleared here for any camera,
  // whereas setFov skips 360-degree ones.
  if (editMode && editMode->value() == EditMode::fov && tempCameraFov != currentCameraFov) {
    deps_.camera.verticalFov->setValue(tempCameraFov);
    manager()->ClearAllRect();
  }
  if (editMode) editMode->setValue(EditMode::none);
  manager()->EndIgnoreAreaEditing(true);
  if (regionEditor_) regionEditor_->resetEditOffset();
  selectRegion(false, -1);
  if (!deps_.camera.isAutoTracking->value()) deps_.camera.isFaceAutoDetect->setValue(true);
}

void MainController::setSplitWindow(bool split) {
  if (deps_.board.splitWindow) deps_.board.splitWindow->setValue(split);
}

bool MainController::isEditing() const {
  return deps_.board.editMode && deps_.board.editMode->value() != EditMode::none;
}

void MainController::scheduleBoardFrameUpdate() { deps_.sideBoard.scheduleFrameUpdate(); }

void MainController::handleWindowKey(QKeyEvent* event) {
  // A key from inside the controller passed its own key handling on the way up already.
  QWidget* focus = QApplication::focusWidget();
  // isAncestorOf() is false for the widget itself, hence the separate test. With no focus widget
  // the key goes on to keyHandler.
  if (focus && (focus == this || isAncestorOf(focus))) return;
  if (keyHandler) keyHandler(event);
}

void MainController::onClickSplitWindow() {
  if (deps_.board.splitWindow) deps_.board.splitWindow->setValue(false);
}

void MainController::updateNotificationBar() {
  const auto company = deps_.delegate.companyModel;
  if (company) {
    if (!company->data.notification) {
      notifyView->hide();
    } else {
      const auto stored = deps_.defaults.String("NotificationId");
      const auto& id = company->data.notification->_id;
      // Both ids must exist and match to hide the bar: a stored "a" against "a" hides it, while
      // "b" or a missing id on either side shows it.
      if (stored && id && *stored == *id) notifyView->hide();
      else startNotifyAnimation();
    }
  }
  setupControlBoard();
}

void MainController::startNotifyAnimation() {
  notifyView->show();
  // A non-null timer means the animation is set up, so a repeated call only makes sure the bar
  // shows.
  if (notifyAnimationLayer) return;
  notifyImageView->clear();
  notifyFrames_.clear();
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "icon_notification%04d", i);
    QPixmap frame(Q(imagePath(name)));
    // Missing pictures are skipped, so the list may hold fewer than 12 frames or none; the tick
    // handler checks for none before it divides by the size.
    if (!frame.isNull()) notifyFrames_.push_back(frame);
  }
  notifyFrame_ = 0;
  notifyAnimationLayer = new QTimer(notifyImageView);
  notifyAnimationLayer->setObjectName("notifyAnimationLayer");
  notifyAnimationLayer->setInterval(100);
  connect(notifyAnimationLayer, &QTimer::timeout, this, [this] {
    if (notifyFrames_.empty()) return;
    notifyImageView->setPixmap(notifyFrames_[static_cast<std::size_t>(notifyFrame_)]);
    notifyFrame_ = (notifyFrame_ + 1) % static_cast<int>(notifyFrames_.size());
  });
  if (!notifyFrames_.empty()) notifyImageView->setPixmap(notifyFrames_.front());
  notifyAnimationLayer->start();
}

void MainController::stopNotifyAnimation() {
  if (!notifyAnimationLayer) return;
  notifyAnimationLayer->stop();
  delete notifyAnimationLayer;
  notifyAnimationLayer = nullptr;
  notifyImageView->setPixmap(QPixmap(Q(imagePath("icon_notification"))));
}

void MainController::onClickNotify() {
  // Runs first, so the animation ends even without a notification. The bar itself stays up until
  // updateNotificationBar next finds the stored id equal.
  stopNotifyAnimation();
  const auto company = deps_.delegate.companyModel;
  if (!company || !company->data.notification) return;
  const auto& notification = *company->data.notification;
  // The id is remembered whether or not the address can be opened.
  if (notification._id) deps_.defaults.SetString("NotificationId", *notification._id);
  else deps_.defaults.Remove("NotificationId");
  if (notification.content && IsOpenableWebAddress(*notification.content)) deps_.desktop.openWebAddress(*notification.content);
}

void MainController::showPopup() {
  basePositionView->expand();
  if (!popupShown_) {
    popupShown_ = true;
    popupView->show();
    AnimateOpacity(popupView, 1.0, scaled(300ms));
  }
}

void MainController::hidePopup() {
  basePositionView->collapse(2000ms);
  popupShown_ = false;
  QPointer<MainController> self(this);
  // The flag is cleared before the fade starts and looked at again here: if showPopup ran during
  // the fade, the popup must stay. The guarded pointer covers a window destroyed before the fade
  // ends.
  AnimateOpacity(popupView, 0.0, scaled(300ms), [self] {
    if (self && !self->popupShown_) self->popupView->hide();
  });
}

// Without a localize function text() returns the key, so the labels then show names such as
// button_ok_name.
void MainController::localizeTitles() {
  fov1Button->setText(Q(text("button_fov1_name")));
  fov2Button->setText(Q(text("button_fov2_name")));
  fov3Button->setText(Q(text("button_fov3_name")));
  editOKButton->setText(Q(text("button_ok_name")));
  editCancelButton->setText(Q(text("button_cancel_name")));
  navigatorTitleLabel->setText(Q(text("Navigator_panel_name")));
  notifyButton->setText(Q(text("notification_text")));
  ignoreView->setText(Q(text("ignore_area_hint")));
}
