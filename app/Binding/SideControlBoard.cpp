/*
 * Drives a ControlBoardController on the main window's behalf: the constructor builds the board
 * and fills its metalView with a widget showing the output view, and the other methods forward to
 * the board. Board and widget are held through QPointers, which turn null when the window deletes
 * them. A call that comes after that does nothing, or returns null or 0.
 */
#include "Binding/SideControlBoard.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "Controller/ControlBoard/ControlBoardController.h"
#include "LayoutView.h"
#include "LayoutViewWidget.h"

SideControlBoard::SideControlBoard(const ControlBoardServices& services, LayoutView& output)
    : output_(output), board_(new ControlBoardController(services)) {
  board_->setObjectName("controlBoard");
  auto* place = new QVBoxLayout(board_->metalView);
  place->setContentsMargins(0, 0, 0, 0);
  outputWidget_ = new LayoutViewWidget(output_, board_->metalView);
  outputWidget_->setObjectName("controlBoardMetalView");
  place->addWidget(outputWidget_);
}

SideControlBoard::~SideControlBoard() {
  // Once adopted, the board belongs to its parent, so it is deleted here just while it has none.
  if (board_ && !board_->parent()) delete board_.data();
}

std::function<void()> SideControlBoard::outputRepaint() const {
  // Captures a copy of the QPointer, not `this`, so the closure stays valid after this object is
  // destroyed.
  return [widget = outputWidget_] {
    if (widget && widget->isVisible()) widget->update();
  };
}

ControlBoardController* SideControlBoard::controller() const { return board_; }

void SideControlBoard::showSimpleUI(bool simple) {
  if (board_) board_->showSimpleUI(simple);
}

void SideControlBoard::updateDisplayModeButtons() {
  if (board_) board_->updateDisplayModeButtons();
}

QWidget* SideControlBoard::view() { return board_; }

void SideControlBoard::setShouldAudioFit(bool on) {
  if (board_) board_->shouldAudioFit = on;
}

void SideControlBoard::initlayout() {
  if (board_) board_->initlayout();
}

void SideControlBoard::setupDefaultMode() {
  if (board_) board_->setupDefaultMode();
}

void SideControlBoard::scheduleFrameUpdate() {
  if (board_) board_->scheduleFrameUpdate();
}

int SideControlBoard::contentHeight() const {
  if (!board_) return 0;
  // A panel shown or hidden resizes the column only when the pending layout requests run, which
  // may be after the window asks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return board_->contentStackView->height();
}
