/*
 * Builds the closing page: the constructor creates the widgets and stacks them in a column, then
 * viewDidLoad() fills in their texts from the bundle. A click reaches okAction through
 * onClickFinish().
 */
#include "CompleteController.h"

#include <QVBoxLayout>

#include "UninstallerLook.h"

namespace Corvalle_Uninstaller {

CompleteController::CompleteController(const BundleInfo& bundle, QWidget* parent) : QWidget(parent) {
  descLabel = new QLabel(this);
  StyleTitleLabel(*descLabel);
  finishButton = MakePageButton(this);
  connect(finishButton, &QPushButton::clicked, this, &CompleteController::onClickFinish);
  versionLabel = MakeVersionLabel(this);

  auto* layout = MakePageColumn(this, descLabel);
  layout->addStretch(3);
  layout->addWidget(finishButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  layout->addWidget(versionLabel, 0, Qt::AlignLeft);

  // Comes last because it writes to the labels and the button made above.
  viewDidLoad(bundle);
}

void CompleteController::viewDidLoad(const BundleInfo& bundle) {
  bundleName = bundle.productName();
  descLabel->setText(bundleName + " uninstall complete");
  finishButton->setText("Close");
  ShowVersion(*versionLabel, bundle);
}

void CompleteController::onClickFinish() {
  // Without an okAction the click does nothing; calling an empty std::function would throw.
  if (okAction) okAction();
}

}  // namespace Corvalle_Uninstaller
