#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "Controller/ScreenControllers.h"
#include "Controller/UpdaterScreens.h"

class QPropertyAnimation;

// The updater's one window: the five screens stacked, each faded in over one second when shown.
// Closing the window ends the updater. Main thread only.
class MainWindow : public QWidget, public UpdaterScreens {
 public:
  // `openApplication` starts the application for the complete screen; `quit` ends the updater.
  MainWindow(std::function<bool()> openApplication, std::function<void()> quit);
  ~MainWindow() override;

  static constexpr int kFadeMilliseconds = 1000;

  void showPrivacyView() override;
  void showConnectView() override;
  void showConnectError(const std::string& message) override;
  void showProgressView(int type) override;
  void showCompleteView(const std::string& cameraName) override;
  void showLatestVersion(const std::vector<std::string>& names, std::function<void()> action) override;
  void showInstallError(const std::string& name, std::function<void()> action) override;
  void showCheckFailed(std::function<void()> action) override;
  void setUvcProgress(int value) override;
  void setUacProgress(int value) override;
  void terminate() override;

  // Runs when the window is first shown (the flow's start).
  std::function<void()> onAppear;
  // Ends running fades at once (screenshots).
  void finishFades();
  QWidget* visibleScreen() const;

  PrivacyController* privacyController;
  ConnectController* connectController;
  ProgresController* progresController;
  CompleteController* completeController;
  ErrorController* errorController;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fadeIn(QWidget* screen);
  std::array<QWidget*, 5> screens() const;
  std::function<void()> quit_;
  std::vector<QPropertyAnimation*> fades_;
};
