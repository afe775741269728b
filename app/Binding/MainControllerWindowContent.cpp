/*
 * Carries out the window modes' requests on the main controller. Most calls go straight to its
 * views, fields and layout methods; split and edit state go through the board's observables, frame
 * updates to the side board, and the compact switch to the menu bar and the given callback. The
 * compact flag is copied into the controller only in layout(), so a change of mode shows in the
 * views after that call.
 */
#include "Binding/MainControllerWindowContent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>

#include "BasePositionView.h"
#include "ConnectController.h"
#include "Controller/Main/WindowModeController.h"
#include "MainController.h"

MainControllerWindowContent::MainControllerWindowContent(MainController& window,
                                                         main_window::BoardViewModelState board,
                                                         main_window::ControlBoard& sideBoard,
                                                         std::function<void(bool)> showSimpleUI)
    : window_(window), board_(std::move(board)), sideBoard_(sideBoard), showSimpleUI_(std::move(showSimpleUI)) {}

void MainControllerWindowContent::setNotifyViewHidden(bool hidden) { window_.notifyView->setHidden(hidden); }
void MainControllerWindowContent::setBasePositionViewHidden(bool hidden) {
  window_.basePositionView->setHidden(hidden);
}
void MainControllerWindowContent::setScrollViewHidden(bool hidden) { window_.scrollView->setHidden(hidden); }
void MainControllerWindowContent::setPowerbyImageHidden(bool hidden) { window_.powerbyImage->setHidden(hidden); }
void MainControllerWindowContent::setSmallControlBoardViewHidden(bool hidden) {
  window_.smallControlBoardView->setHidden(hidden);
}
void MainControllerWindowContent::setControlBoardWidth(int width) { window_.controlBoardWidth = width; }
void MainControllerWindowContent::setControlViewBottomNavigator(int offset) {
  window_.controlViewBottomNavigator = offset;
}

// Without the observable the request is dropped.
void MainControllerWindowContent::setSplitWindow(bool split) {
  if (board_.splitWindow) board_.splitWindow->setValue(split);
}

// A missing observable counts as not editing; every mode other than none counts as editing.
bool MainControllerWindowContent::isEditing() const {
  return board_.editMode && board_.editMode->value() != EditMode::none;
}

void MainControllerWindowContent::onClickEditCancel() { window_.onClickEditCancel(); }

void MainControllerWindowContent::layout() {
  // The copy comes before layoutViews(), which would otherwise place the views by the previous
  // shape. Until follow() has given the modes, the controller keeps the flag it has.
  if (modes_) window_.isSimpleMode = modes_->isSimpleMode();
  window_.layoutViews();
}

void MainControllerWindowContent::showNavigator(bool show) { window_.showNavigator(show); }

void MainControllerWindowContent::showSimpleUI(bool simple) {
  // The menu bar sits inside the window here, not at the top of the screen: the compact strip
  // would lose a sixth of its height to it.
  if (auto* top = qobject_cast<QMainWindow*>(window_.window())) {
    if (QWidget* menu = top->menuWidget()) menu->setVisible(!simple);
  }
  // Runs even when the cast finds no QMainWindow or there is no menu bar, so the boards switch in
  // either case.
  if (showSimpleUI_) showSimpleUI_(simple);
}

void MainControllerWindowContent::scheduleFrameUpdate() { sideBoard_.scheduleFrameUpdate(); }
void MainControllerWindowContent::updateNotificationBar() { window_.updateNotificationBar(); }
void MainControllerWindowContent::updateControlViewAspect() { window_.updateControlViewAspect(); }
void MainControllerWindowContent::updateNavigatorSize() { window_.updateNavigatorSize(); }
void MainControllerWindowContent::updateFocusRect() { window_.updateFocusRect(); }
void MainControllerWindowContent::updateBannerArea() { window_.updateBannerArea(); }
void MainControllerWindowContent::placeBasePanel() { window_.placeBasePanel(); }

void MainControllerWindowContent::fitConnectScreen() {
  // Takes the popup's size but not its position: a popup of 800 by 600 at (100, 50) gives the
  // geometry 0, 0, 800, 600.
  window_.connectController->setGeometry(QRect(QPoint(0, 0), window_.popupView->size()));
}

void MainControllerWindowContent::setOutputSize(int width, int height) {
  window_.outputWidth = width;
  window_.outputHeight = height;
}

void MainControllerWindowContent::updateMetalViewModes() { window_.updateMetalViewModes(); }
bool MainControllerWindowContent::shutdownApplication() { return window_.shutdownApplication(); }

void MainControllerWindowContent::handleKeyDown(QKeyEvent* event) {
  // A key from inside the controller passed its own key handling on the way up already.
  QWidget* focus = QApplication::focusWidget();
  // isAncestorOf() is false for the widget itself, hence the separate comparison. Without this
  // return such a key would be handled twice. With no focus widget, or one outside the controller,
  // the key goes on to keyHandler if that is set.
  if (focus && (focus == &window_ || window_.isAncestorOf(focus))) return;
  if (window_.keyHandler) window_.keyHandler(event);
}
