#include "Controller/Main/WindowModeController.h"

#include <QWidget>

#include <string>

#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/MainWindowContent.h"
#include "Controller/Main/WindowGeometry.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "defaults/UserDefaults.h"
#include "dispatch/MainQueue.h"

using namespace WindowGeometry;

namespace {

// Drops the size limits of the other shape before a frame is applied; Qt would clamp to them.
void clearSizeLimits(QWidget& window) {
  window.setMinimumSize(0, 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

WindowModeController::WindowModeController(Dependencies dependencies)
    : d_(dependencies), self_(std::make_shared<WindowModeController*>(this)) {}

WindowModeController::~WindowModeController() { *self_ = nullptr; }

bool WindowModeController::isConnected() const { return d_.camera.connectMode->value() == ConnectMode::connected; }

bool WindowModeController::enterSimpleMode() {
  d_.content.setNotifyViewHidden(true);
  if (d_.content.isEditing()) {
    d_.content.onClickEditCancel();
    d_.content.layout();
  }
  std::erase_if(compactSwitches_, [](const Timer& timer) { return !timer.isActive(); });
  compactSwitches_.push_back(d_.scheduler.scheduleAfter(kCompactDelay, [this] { applyCompactWindow(); }));
  return false;
}

void WindowModeController::applyCompactWindow() {
  const auto screen = d_.screen.frame();
  if (!screen) return;
  d_.content.setBasePositionViewHidden(true);
  isSimpleMode_ = true;
  d_.content.setScrollViewHidden(true);
  if (d_.config.showPowerby) d_.content.setPowerbyImageHidden(true);
  d_.content.setSmallControlBoardViewHidden(false);
  d_.content.setControlBoardWidth(compactBoardWidth);
  d_.content.setControlViewBottomNavigator(compactBottom);
  d_.content.showNavigator(false);
  d_.content.showSimpleUI(true);
  d_.content.layout();
  if (!window_) return;
  const auto format = d_.camera.cameraFormat();
  const QRect frame = compactFrame(*screen, format.width, format.height);
  setWindowLevel(*window_, WindowLevel::floating);
  clearSizeLimits(*window_);
  window_->setGeometry(frame);
  window_->setMinimumSize(frame.size());
  // The strip's height is fixed, its width may grow to the screen's: a window manager offers
  // no maximise for a window of one fixed size, and maximise is the strip's way back to full.
  window_->setMaximumSize(screen->width(), frame.height());
  window_->update();
}

void WindowModeController::applyFullWindow() {
  d_.content.updateNotificationBar();
  if (!window_) return;
  if (d_.camera.cameraFormat().enableVFov && d_.camera.is360Camera()) d_.content.setBasePositionViewHidden(false);
  isSimpleMode_ = false;
  d_.content.setScrollViewHidden(false);
  d_.content.setSmallControlBoardViewHidden(true);
  d_.content.setControlBoardWidth(fullBoardWidth);
  d_.content.setControlViewBottomNavigator(0);
  d_.content.setSplitWindow(d_.config.defaultLargeNavigator);
  d_.content.layout();
  d_.content.showSimpleUI(false);
  if (d_.config.showPowerby) d_.content.setPowerbyImageHidden(false);

  QRect frame(savedFullOrigin(d_.defaults).value_or(QPoint(0, 0)), savedFullSize(d_.defaults));
  const auto screen = d_.screen.frame();
  // A frame left on a screen that is gone would leave the window out of reach.
  if (screen && !frame.intersects(d_.screen.availableGeometry().value_or(*screen))) frame = centred(frame, *screen);
  setWindowLevel(*window_, WindowLevel::normal);
  clearSizeLimits(*window_);
  if (screen) {
    window_->setMinimumSize(minimumFullSize);
    window_->setMaximumSize(screen->size());
  }
  window_->setGeometry(frame);
  window_->update();
}

bool WindowModeController::shouldMiniaturize() {
  if (isSimpleMode_ || !isConnected()) return true;
  enterSimpleMode();
  return false;
}

void WindowModeController::zoomWindow() {
  if (isSimpleMode_) {
    applyFullWindow();
    return;
  }
  if (!window_) return;
  const auto available = d_.screen.availableGeometry();
  if (!available) return;
  // The whole frame, title bar included, fills the available area from its top left.
  const QMargins decoration(window_->geometry().left() - window_->frameGeometry().left(),
                            window_->geometry().top() - window_->frameGeometry().top(),
                            window_->frameGeometry().right() - window_->geometry().right(),
                            window_->frameGeometry().bottom() - window_->geometry().bottom());
  const QRect client = available->marginsRemoved(decoration);
  clearSizeLimits(*window_);
  window_->setMinimumSize(minimumFullSize);
  window_->setMaximumSize(client.size());
  window_->setGeometry(client);
  window_->update();
}

void WindowModeController::toggleFullScreenWindow() {
  if (!window_) return;
  const auto screen = d_.screen.frame();
  if (!screen) return;
  window_->setGeometry(*screen);
  window_->update();
}

void WindowModeController::handleKeyDown(QKeyEvent* event) { d_.content.handleKeyDown(event); }

void WindowModeController::windowDidResize() {
  d_.content.placeBasePanel();
  d_.content.layout();
  if (isConnected()) {
    d_.content.updateControlViewAspect();
    d_.content.updateNavigatorSize();
    d_.content.updateFocusRect();
    d_.content.updateBannerArea();
  }
  d_.content.scheduleFrameUpdate();
  if (isSimpleMode_ || !window_) return;
  d_.content.fitConnectScreen();
  saveFullSize(d_.defaults, window_->geometry().size());
}

void WindowModeController::windowDidMove() {
  if (isSimpleMode_ || !window_) return;
  saveFullOrigin(d_.defaults, window_->geometry().topLeft());
}

bool WindowModeController::windowShouldClose() { return d_.content.shutdownApplication(); }

void WindowModeController::streamStateDidChange(bool streaming) {
  d_.mainQueue.Post([weak = std::weak_ptr(self_), streaming] {
    if (auto self = weak.lock(); self && *self) (*self)->applyStreamState(streaming);
  });
}

void WindowModeController::applyStreamState(bool streaming) {
  if (streaming) {
    if (!isSimpleMode_) enterSimpleMode();
    return;
  }
  d_.content.setOutputSize(defaultFullSize.width(), defaultFullSize.height());
  d_.camera.setOutputResolution(defaultFullSize.width(), defaultFullSize.height());
  d_.content.updateMetalViewModes();
  if (isSimpleMode_) applyFullWindow();
}

bool WindowModeController::isAcceptableOutputSize(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= kMaxOutputWidth &&
         height <= kMaxOutputHeight;
}

void WindowModeController::resolutionDidChange(std::int32_t width, std::int32_t height) {
  if (!isAcceptableOutputSize(width, height)) {
    if (d_.log) {
      d_.log->warning("output size refused: " + std::to_string(width) + " x " + std::to_string(height));
    }
    return;
  }
  d_.mainQueue.Post([weak = std::weak_ptr(self_), width, height] {
    if (auto self = weak.lock(); self && *self) (*self)->applyResolution(width, height);
  });
}

void WindowModeController::applyResolution(int width, int height) {
  d_.content.setOutputSize(width, height);
  d_.camera.setOutputResolution(width, height);
  d_.content.updateMetalViewModes();
}
