#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

#include "MainWindowPorts.h"

class CameraManager;
class QLabel;
class QPushButton;

// The screen shown in the main window's popup area while no camera streams: a progress message
// while the camera is searched for or connected, a "not found" panel with a try-again button
// when it is disconnected. Follows the camera manager's connection state. Main thread only.
class ConnectController : public QWidget {
 public:
  using Localize = std::function<std::string(std::string_view key)>;
  static const QColor kTintColor;  // "tintColor"

  // `camera` must outlive the controller (its closure stays registered and does nothing once
  // the controller is gone).
  ConnectController(CameraManager& camera, Localize localize, QWidget* parent = nullptr);

  void onClickTryAgainButton();
  // The try-again frame's border colour.
  void viewDidAppear();

  QWidget* cannotFindView = nullptr;
  QWidget* messageView = nullptr;
  QLabel* cantFindCameraLabel = nullptr;
  QLabel* messageLabel = nullptr;
  QWidget* tryAgainBgView = nullptr;
  QPushButton* tryAgainButton = nullptr;

  void onConnectModeChanged(ConnectMode mode);
  // The hover look of the try-again button.
  void mouseEntered();
  void mouseExited();
  bool hovered() const { return hovered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setButtonTitle(const QColor& color, const QColor& background);

  CameraManager& camera_;
  Localize localize_;
  bool hovered_ = false;
};
