#pragma once

class QKeyEvent;

// The main window controller's views and operations that the window modes drive. The main
// controller implements it (or binds it with a thin adapter); tests record the calls. Main
// thread.
class MainWindowContent {
 public:
  virtual ~MainWindowContent() = default;

  virtual void setNotifyViewHidden(bool hidden) = 0;
  virtual void setBasePositionViewHidden(bool hidden) = 0;
  virtual void setScrollViewHidden(bool hidden) = 0;
  virtual void setPowerbyImageHidden(bool hidden) = 0;
  virtual void setSmallControlBoardViewHidden(bool hidden) = 0;
  // controlBoardWidthConstraints and controlViewBottomNavigatorConstraints.
  virtual void setControlBoardWidth(int width) = 0;
  virtual void setControlViewBottomNavigator(int offset) = 0;
  // ControlBoardViewModel.splitWindow.
  virtual void setSplitWindow(bool split) = 0;
  // ControlBoardViewModel.editMode is not none.
  virtual bool isEditing() const = 0;
  virtual void onClickEditCancel() = 0;
  virtual void layout() = 0;

  virtual void showNavigator(bool show) = 0;
  // showSimpleUI(_:) of the side board, then of the compact board.
  virtual void showSimpleUI(bool simple) = 0;
  // The side board's scheduleFrameUpdate().
  virtual void scheduleFrameUpdate() = 0;
  virtual void updateNotificationBar() = 0;
  virtual void updateControlViewAspect() = 0;
  virtual void updateNavigatorSize() = 0;
  virtual void updateFocusRect() = 0;
  virtual void updateBannerArea() = 0;
  // The base-panel placement rule of showNavigator(_:) (the 80-point rule).
  virtual void placeBasePanel() = 0;
  // The connect screen's view takes popupView's frame.
  virtual void fitConnectScreen() = 0;
  // outputWidth x outputHeight.
  virtual void setOutputSize(int width, int height) = 0;
  virtual void updateMetalViewModes() = 0;
  virtual bool shutdownApplication() = 0;
  // Keys over the preview.
  virtual void handleKeyDown(QKeyEvent* event) = 0;
};
