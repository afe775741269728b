/*
 * Spreads new region pairs to the views and computes the window's layout numbers. Pairs enter at
 * onRoiListChanged and reach applyRoiPairs in a posted block; that method feeds the output view,
 * the preview, the overlay and then the relay. The output view is the one updateMetalViewModes
 * stored in metalView, so a change of split or output size needs that call before the next pairs
 * are drawn. showNavigator runs the layout steps in the order they depend on each other.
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
#include "ConnectController.h"
#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "Manager/MachManager.h"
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

// ---------------------------------------------------------------------------------------------
// Region results

void MainController::onRoiListChanged(std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small) {
  // A later turn of the main queue; the lists travel with the block.
  QPointer<MainController> self(this);
  // The block is mutable so that it can move its lists on; otherwise they would be const and
  // copied. The guarded pointer skips the work when the window is gone by then.
  deps_.mainQueue.Post([self, output = std::move(output), small = std::move(small)]() mutable {
    if (self) self->applyRoiPairs(std::move(output), std::move(small));
  });
}

void MainController::applyRoiPairs(std::vector<KetrelRoiPair> output, std::vector<KetrelRoiPair> small) {
  for (auto& pair : output) {
    for (const auto& candidate : small) {
      // A pair without a match in small keeps its own type; with several matches the last one
      // wins.
      if (candidate.roi_id() == pair.roi_id()) pair.set_type(candidate.type());
    }
  }
  // Can be null: it starts that way, and updateMetalViewModes stores whatever the side board
  // returns.
  if (metalView) {
    metalView->roiPairList = output;
    prepareForDrawing(*metalView);
    metalView->refresh();
    if (metalView == &deps_.navigatorMetalView) navigatorMetalWidget->update();
  }
  deps_.controlMetalView.roiPairList = small;
  prepareForDrawing(deps_.controlMetalView);
  deps_.controlMetalView.refresh();
  controlMetalWidget->update();
  deps_.overlay.setBorders(makeBorderProperties(small));
  deps_.overlay.update();
  if (deps_.metal.vxdPixelBuffer) deps_.relay.pushFrame(deps_.metal.vxdPixelBuffer);
}

void MainController::prepareForDrawing(LayoutView& view) {
  auto& state = view.projectionState;  // the view fills in the sizes itself
  state.projection = deps_.camera.projection();
  state.verticalFov = deps_.camera.verticalFov->value();
  state.is360Camera = deps_.camera.is360Camera();
  const ConfigManager& config = deps_.config;
  state.fov1Value = static_cast<int>(config.fov1Value), state.fov2Value = static_cast<int>(config.fov2Value),
  state.fov3Value = static_cast<int>(config.fov3Value);
  // Clamped at 64 bits before narrowing, because a bare cast would wrap: 65536 would become 0 and
  // -1 would become 65535.
  state.apiVersion = static_cast<std::uint16_t>(std::clamp<std::int64_t>(deps_.usb.api_version(), 0, 0xffff));
  view.speakColorR = static_cast<int>(config.speakColorR), view.speakColorG = static_cast<int>(config.speakColorG),
  view.speakColorB = static_cast<int>(config.speakColorB);
}

std::vector<BorderProperty> MainController::makeBorderProperties(const std::vector<KetrelRoiPair>& small) const {
  std::vector<BorderProperty> borders;
  if (small.empty()) return borders;
  const double width = deps_.overlay.width();
  // One factor for both axes keeps the shape: an overlay 640 wide gives 0.5, so a rectangle at
  // (1200, 100) sized 200 by 300 is drawn at (600, 50) sized 100 by 150.
  const double s = width / kBorderReferenceWidth;
  for (const auto& pair : small) {
    if (!pair.has_border()) continue;
    BorderMode mode = BorderMode::normal;
    switch (pair.type()) {
      case 1: mode = BorderMode::tracking; break;
      case 2: mode = BorderMode::speak; break;
      case 11: mode = BorderMode::focus; break;
      case 12: mode = BorderMode::pip; break;
      default: break;
    }
    // Overrides the type and comes before the seam test, so an ignored pair of type 11 or 12 is
    // still repeated at the left edge.
    if (pair.has_ignore_icon()) mode = BorderMode::ignore;
    const auto& r = pair.dst_rect().rect();
    auto entry = [&](double x) {
      BorderProperty border;
      const double X = x * s, Y = r.y * s, W = r.width * s, H = r.height * s;
      // Starts at the top left, runs down and round, and repeats the first point to close the
      // outline.
      border.points = {{X, Y}, {X, Y + H}, {X + W, Y + H}, {X + W, Y}, {X, Y}};
      border.width = static_cast<float>(W);
      border.height = static_cast<float>(H);
      border.mode = mode;
      border.name = pair.name(), border.title = pair.title(), border.company = pair.company();
      border.hasTag = pair.has_nametag();
      border.hasPin = pair.has_pin_icon();
      border.hasAnchor = pair.has_anchor_point();
      border.isDashed = pair.is_dashed_line();
      border.id = pair.dst_rect().rect_id();
      return border;
    };
    borders.push_back(entry(r.x));
    // The part past the 360-degree seam is drawn again at the left edge.
    if (r.x + r.width > kBorderReferenceWidth && mode != BorderMode::focus && mode != BorderMode::pip) {
      // With x 1200 and width 200 the right edge is 1400, past 1280, so the copy starts at -80;
      // both entries carry the same id.
      borders.push_back(entry(r.x - kBorderReferenceWidth));
    }
  }
  return borders;
}

// ---------------------------------------------------------------------------------------------
// Layout operations

void MainController::updateMetalViewModes() {
  deps_.metal.navigatorSize = {static_cast<double>(outputWidth), static_cast<double>(outputHeight)};
  const bool split = deps_.board.splitWindow && deps_.board.splitWindow->value();
  metalView = split ? &deps_.navigatorMetalView : deps_.sideBoard.metalView();
  if (metalView) {
    metalView->mode = LayoutMode::navigator;
    metalView->activate_filter = true;
  }
  deps_.controlMetalView.mode = LayoutMode::control;
  deps_.controlMetalView.activate_filter = false;
}

void MainController::updateControlViewAspect() {
  const CameraFormat format = deps_.camera.cameraFormat();
  // A format without a size keeps the last aspect, 16:9 at first. The layout below needs the new
  // aspect and must run before the width is read; a 3840-wide format in a 960-wide view gives 4.0
  // for both multiples.
  if (format.width > 0 && format.height > 0) controlAspect = double(format.width) / double(format.height);
  layoutViews();
  const double frameWidth = controlView->width();
  if (frameWidth > 0 && format.width > 0) {
    controlViewWidthMultiple = controlViewHeightMultiple = double(format.width) / frameWidth;
  }
  connectController->setGeometry(QRect(QPoint(0, 0), popupView->size()));
}

void MainController::updateNavigatorSize() {
  const double W = navigatorView->width(), H = navigatorView->height();
  const double r = double(outputWidth) / double(outputHeight);
  // Finds the largest box of the output's shape under the title band; outputHeight must not be 0.
  // For 1280 by 720, a 1000 by 390 panel is limited by its height and a 640 by 600 panel by its
  // width, and both give a box of 640 by 390. A panel no taller than the band takes the second
  // branch, which avoids dividing by zero.
  if (H - kNavigatorTitleBand > 0 && W / (H - kNavigatorTitleBand) > r) {
    navigatorHeight = H;
    navigatorWidth = (H - kNavigatorTitleBand) * r;
  } else {
    navigatorWidth = W;
    navigatorHeight = W / r + kNavigatorTitleBand;
  }
  const int boxWidth = static_cast<int>(navigatorWidth);
  const int boxHeight = static_cast<int>(navigatorHeight);
  const int left = (navigatorView->width() - boxWidth) / 2;
  navigatorTitleLabel->setGeometry(left + 6, 0, boxWidth - 40, static_cast<int>(kNavigatorTitleBand));
  splitWindowButton->setGeometry(left + boxWidth - 30, 3, 24, 24);
  navigatorMetalWidget->setGeometry(left, static_cast<int>(kNavigatorTitleBand), boxWidth,
                                    boxHeight - static_cast<int>(kNavigatorTitleBand));
}

void MainController::updateBannerArea() {
  if (regionEditor_) regionEditor_->updateBannerArea();
}

// Order matters: the priorities are set before the first layout, the navigator is sized after the
// second because it reads the panel's laid-out size, and the base panel comes last because it
// reads where the preview ended up.
void MainController::showNavigator(bool show) {
  navigatorView->setVisible(show);
  controlViewCenterPriority = show ? kLowPriority : kHighPriority;
  controlViewTopPriority = show ? kHighPriority : kLowPriority;
  updateControlViewAspect();
  updateBannerArea();
  layoutViews();
  updateNavigatorSize();
  updateMetalViewModes();
  placeBasePanel();
}

void MainController::placeBasePanel() {
  // A preview top of exactly 80 already puts the panel in the content corner. Below 80 with no bar
  // showing, the former priorities stay.
  if (controlView->geometry().top() >= kBasePanelThreshold) {
    basePositionNotifyPriority = kLowPriority;
    basePositionContentPriority = kHighPriority;
  } else if (!notifyView->isHidden()) {
    basePositionNotifyPriority = kHighPriority;
    basePositionContentPriority = kLowPriority;
  }
  layoutViews();
}

void MainController::updateFocusRect() {
  // Mouse tracking over the preview replaces the platform's tracking area.
  controlView->setMouseTracking(true);
  if (!regionEditor_) return;
  regionEditor_->updateFocusRect();
  const Display mode = deps_.camera.displayMode->value();
  if (mode != Display::focus && mode != Display::presentation) return;
  const EditRect& r = regionEditor_->fields().focusOriRect;
  char line[128];
  std::snprintf(line, sizeof line, "focusOriRect: (%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
  deps_.log.debug(line);
}

void MainController::selectRegion(bool transform, int index) {
  if (regionEditor_) regionEditor_->selectRegion(transform, index);
}

void MainController::fetchTransformingRect() {
  if (regionEditor_) regionEditor_->fetchTransformingRect();
}

void MainController::setMirror(bool mirror) {
  deps_.log.debug(mirror ? " true" : " false");
  deps_.overlay.setMirror(mirror);
  manager()->setMirror(mirror);
  // Comes after the overlay and the service have the new flag, so both rectangle updates run with
  // it in place.
  fetchTransformingRect();
  updateFocusRect();
}
