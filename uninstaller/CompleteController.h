#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

#include "BundleInfo.h"
#include "Controls/CustomButton.h"

namespace Corvalle_Uninstaller {

// The last page: the product's "uninstall complete" and Close, which runs okAction.
class CompleteController : public QWidget {
  Q_OBJECT

 public:
  explicit CompleteController(const BundleInfo& bundle, QWidget* parent = nullptr);

  void onClickFinish();

  QLabel* descLabel = nullptr;
  QLabel* versionLabel = nullptr;
  CustomButton* finishButton = nullptr;

  QString bundleName;
  std::function<void()> okAction;

 private:
  void viewDidLoad(const BundleInfo& bundle);
};

}  // namespace Corvalle_Uninstaller
