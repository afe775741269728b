/*
 * Wraps a SmallControlBoardController made on the heap and forwards calls to it. Each forwarding
 * call first tests board_, so without a board the commands do nothing, view() is null and the
 * height is 0.
 */
#include "Binding/CompactControlBoard.h"

#include "Controller/ControlBoard/SmallControlBoardController.h"

CompactControlBoard::CompactControlBoard(const ControlBoardServices& services)
    : board_(new SmallControlBoardController(services)) {
  board_->setObjectName("smallControlBoard");
}

CompactControlBoard::~CompactControlBoard() {
  // A Qt parent deletes its children, so a board that has been given one is left to it; deleting
  // is done here only for a board without a parent.
  if (board_ && !board_->parent()) delete board_.data();
}

SmallControlBoardController* CompactControlBoard::controller() const { return board_; }

void CompactControlBoard::showSimpleUI(bool simple) {
  if (board_) board_->showSimpleUI(simple);
}

void CompactControlBoard::updateDisplayModeButtons() {
  if (board_) board_->updateDisplayModeButtons();
}

QWidget* CompactControlBoard::view() { return board_; }

void CompactControlBoard::setShouldAudioFit(bool on) {
  if (board_) board_->setShouldAudioFit(on);
}

void CompactControlBoard::initlayout() {
  if (board_) board_->initlayout();
}

void CompactControlBoard::setupDefaultMode() {
  if (board_) board_->setupDefaultMode();
}

int CompactControlBoard::contentHeight() const { return board_ ? board_->height() : 0; }
