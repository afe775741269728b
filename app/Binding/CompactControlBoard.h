#pragma once

#include <QPointer>

#include "Controller/ControlBoard/ControlBoardServices.h"
#include "MainWindowPorts.h"

class SmallControlBoardController;

// The compact window's column of display-mode buttons as the main window drives it. The window
// adopts the board's view; until then it is this object's. Main thread only; the services
// outlive the board.
class CompactControlBoard final : public main_window::ControlBoard {
 public:
  explicit CompactControlBoard(const ControlBoardServices& services);
  ~CompactControlBoard() override;
  CompactControlBoard(const CompactControlBoard&) = delete;
  CompactControlBoard& operator=(const CompactControlBoard&) = delete;

  // Null once the window that adopted the board is gone.
  SmallControlBoardController* controller() const;

  // The window's switch to the compact window (true) and back (false); re-marks the mode buttons.
  void showSimpleUI(bool simple);
  void updateDisplayModeButtons();

  QWidget* view() override;
  void setShouldAudioFit(bool on) override;
  void initlayout() override;
  void setupDefaultMode() override;
  void scheduleFrameUpdate() override {}  // the column's frame is the window's
  LayoutView* metalView() override { return nullptr; }
  int contentHeight() const override;

 private:
  QPointer<SmallControlBoardController> board_;
};
