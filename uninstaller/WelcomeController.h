#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

#include "BundleInfo.h"
#include "Controls/CustomButton.h"
#include "UninstallScriptRunner.h"

namespace Corvalle_Uninstaller {

// The first page: the product to uninstall, the delete-all checkbox and Continue, which runs the
// removal script and, only when it completed, asks the main controller to move on through
// okAction. Any other answer keeps this page; a failure's text shows under the checkbox.
class WelcomeController : public QWidget {
  Q_OBJECT

 public:
  using ScriptRunner = std::function<UninstallResult(bool deleteAll)>;

  WelcomeController(const BundleInfo& bundle, ScriptRunner runUninstallScript, QWidget* parent = nullptr);

  void onClickDeletaAll();
  void onClickNext();

  QLabel* descLabel = nullptr;
  QLabel* versionLabel = nullptr;
  CustomButton* nextButton = nullptr;
  CustomButton* checkButton = nullptr;
  QLabel* errorLabel = nullptr;  // what went wrong with the last Continue; hidden when nothing did

  std::function<void()> okAction;
  QString bundleName;

 private:
  void viewDidLoad(const BundleInfo& bundle);

  ScriptRunner runUninstallScript_;
};

}  // namespace Corvalle_Uninstaller
