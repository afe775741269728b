#pragma once

#include <functional>

#include "Controller/Main/MainWindowContent.h"
#include "MainWindowPorts.h"

class MainController;
class WindowModeController;

// The main controller's views and operations as the window modes drive them. The compact flag
// the controller lays out by follows the window modes' own (set by follow()). Main thread; the
// controller and the side board outlive the adapter.
class MainControllerWindowContent final : public MainWindowContent {
 public:
  MainControllerWindowContent(MainController& window, main_window::BoardViewModelState board,
                              main_window::ControlBoard& sideBoard, std::function<void(bool simple)> showSimpleUI);

  // The window modes whose compact flag the controller lays out by.
  void follow(const WindowModeController* modes) { modes_ = modes; }

  void setNotifyViewHidden(bool hidden) override;
  void setBasePositionViewHidden(bool hidden) override;
  void setScrollViewHidden(bool hidden) override;
  void setPowerbyImageHidden(bool hidden) override;
  void setSmallControlBoardViewHidden(bool hidden) override;
  void setControlBoardWidth(int width) override;
  void setControlViewBottomNavigator(int offset) override;
  void setSplitWindow(bool split) override;
  bool isEditing() const override;
  void onClickEditCancel() override;
  void layout() override;
  void showNavigator(bool show) override;
  void showSimpleUI(bool simple) override;
  void scheduleFrameUpdate() override;
  void updateNotificationBar() override;
  void updateControlViewAspect() override;
  void updateNavigatorSize() override;
  void updateFocusRect() override;
  void updateBannerArea() override;
  void placeBasePanel() override;
  void fitConnectScreen() override;
  void setOutputSize(int width, int height) override;
  void updateMetalViewModes() override;
  bool shutdownApplication() override;
  // Keys the window got that no child took: the controller's key handling (region editing).
  void handleKeyDown(QKeyEvent* event) override;

 private:
  MainController& window_;
  main_window::BoardViewModelState board_;
  main_window::ControlBoard& sideBoard_;
  std::function<void(bool)> showSimpleUI_;
  const WindowModeController* modes_ = nullptr;
};
