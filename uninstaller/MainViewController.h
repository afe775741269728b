#pragma once

#include <QWidget>
#include <functional>

#include "CompleteController.h"
#include "ProgressController.h"
#include "UninstallState.h"
#include "WelcomeController.h"

namespace Corvalle_Uninstaller {

// The window's content: three page containers, one visible at a time by `state`. Each page's
// okAction moves on: welcome -> progress (which starts the progress sequence) -> complete ->
// `terminate`. Closing the window calls `terminate` on any page. Main thread only.
class MainViewController : public QWidget {
  Q_OBJECT

 public:
  MainViewController(const BundleInfo& bundle, WelcomeController::ScriptRunner runUninstallScript,
                     DelayedQueue& queue, std::function<void()> terminate, QWidget* parent = nullptr);

  void showState();

  QWidget* welcomeView = nullptr;
  QWidget* progressView = nullptr;
  QWidget* completeView = nullptr;
  WelcomeController* welcomeController = nullptr;
  ProgressController* progressController = nullptr;
  CompleteController* completeController = nullptr;
  UninstallState state = UninstallState::welcome;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prepare(const QString& segue, QWidget* destination);

  std::function<void()> terminate_;
  QWidget* delegateOf_ = nullptr;
};

}  // namespace Corvalle_Uninstaller
