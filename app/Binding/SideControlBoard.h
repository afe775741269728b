#pragma once

#include <QPointer>
#include <functional>

#include "Controller/ControlBoard/ControlBoardServices.h"
#include "MainWindowPorts.h"

class ControlBoardController;
class LayoutView;
class LayoutViewWidget;

// The side control board as the main window drives it. The board's navigator place shows the
// output view, which the window composes (and reads back for the relay) while the navigator is
// not split off. The window adopts the board's view; until then it is this object's.
// Main thread only; the services and the output view outlive the board.
class SideControlBoard final : public main_window::ControlBoard {
 public:
  SideControlBoard(const ControlBoardServices& services, LayoutView& output);
  ~SideControlBoard() override;
  SideControlBoard(const SideControlBoard&) = delete;
  SideControlBoard& operator=(const SideControlBoard&) = delete;

  // Null once the window that adopted the board is gone.
  ControlBoardController* controller() const;
  // Repaints the output picture; call after the window drew a new one. The closure may outlive
  // the board (it then does nothing).
  std::function<void()> outputRepaint() const;

  // The window's switch to the compact window (true) and back (false); re-marks the mode buttons.
  void showSimpleUI(bool simple);
  void updateDisplayModeButtons();

  QWidget* view() override;
  void setShouldAudioFit(bool on) override;
  void initlayout() override;
  void setupDefaultMode() override;
  void scheduleFrameUpdate() override;
  LayoutView* metalView() override { return &output_; }
  // The height of the board's column of panels.
  int contentHeight() const override;

 private:
  LayoutView& output_;
  QPointer<ControlBoardController> board_;
  QPointer<LayoutViewWidget> outputWidget_;
};
