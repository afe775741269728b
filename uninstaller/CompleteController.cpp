#include "CompleteController.h"

#include <QVBoxLayout>

#include "UninstallerLook.h"

namespace Corvalle_Uninstaller {

CompleteController::CompleteController(const BundleInfo& bundle, QWidget* parent) : QWidget(parent) {
  descLabel = new QLabel(this);
  StyleTitleLabel(*descLabel);
  finishButton = MakePageButton(this);
  connect(finishButton, &QPushButton::clicked, this, &CompleteController::onClickFinish);
  versionLabel = new QLabel("Version", this);
  StyleVersionLabel(*versionLabel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 28, 32, 16);
  layout->addStretch(2);
  layout->addWidget(descLabel);
  layout->addStretch(3);
  layout->addWidget(finishButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  layout->addWidget(versionLabel, 0, Qt::AlignLeft);

  viewDidLoad(bundle);
}

void CompleteController::viewDidLoad(const BundleInfo& bundle) {
  bundleName = bundle.productName();
  descLabel->setText(bundleName + " uninstall complete");
  finishButton->setText("Close");
  if (const auto version = bundle.versionText()) versionLabel->setText(*version);
}

void CompleteController::onClickFinish() {
  if (okAction) okAction();
}

}  // namespace Corvalle_Uninstaller
