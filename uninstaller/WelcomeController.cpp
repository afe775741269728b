/*
 * Collects one choice, whether settings and logs go too, and runs the removal when the user
 * continues. The choice lives in checkButton's isSelected flag, which onClickDeletaAll flips and
 * onClickNext passes to the script runner. Only a completed run leads on through okAction;
 * otherwise the page stays and can be used again.
 */
#include "WelcomeController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "UninstallerLook.h"

namespace Corvalle_Uninstaller {

WelcomeController::WelcomeController(const BundleInfo& bundle, ScriptRunner runUninstallScript, QWidget* parent)
    : QWidget(parent), runUninstallScript_(std::move(runUninstallScript)) {
  descLabel = new QLabel(this);
  StyleTitleLabel(*descLabel);
  auto* explanation = new QLabel(
      "The programs, libraries, resources, services and device rule of the suite will be removed "
      "from this computer. You will be asked for administrator rights.",
      this);
  explanation->setWordWrap(true);
  explanation->setAlignment(Qt::AlignCenter);
  explanation->setStyleSheet("color: #606060;");

  checkButton = new CustomButton(QSize(300, 28), this);
  checkButton->setText("Also remove my settings and logs");
  checkButton->setTextColor(QColor(80, 80, 80));
  checkButton->setActiveTextColor(QColor(40, 40, 40));
  checkButton->setHoverTextColor(QColor(40, 40, 40));
  checkButton->setBorderColor(Qt::transparent);
  checkButton->setActiveBorderColor(Qt::transparent);
  checkButton->setUnselectedImage(CheckboxImage(false));
  checkButton->setSelectedImage(CheckboxImage(true));
  // Has to follow the text and images, since sizeHint measures what the button holds at this
  // moment. The pointer area keeps the 300 x 28 given above.
  checkButton->setFixedSize(checkButton->sizeHint());
  connect(checkButton, &QPushButton::clicked, this, &WelcomeController::onClickDeletaAll);

  errorLabel = new QLabel(this);
  errorLabel->setWordWrap(true);
  errorLabel->setAlignment(Qt::AlignCenter);
  errorLabel->setStyleSheet("color: #c0392b;");
  errorLabel->hide();

  nextButton = MakePageButton(this);
  connect(nextButton, &QPushButton::clicked, this, &WelcomeController::onClickNext);

  versionLabel = MakeVersionLabel(this);

  auto* layout = MakePageColumn(this, descLabel);
  layout->addSpacing(12);
  layout->addWidget(explanation);
  layout->addSpacing(20);
  layout->addWidget(checkButton, 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  layout->addWidget(errorLabel);
  layout->addStretch(3);
  layout->addWidget(nextButton, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  layout->addWidget(versionLabel, 0, Qt::AlignLeft);

  // Comes last because it fills in the title, button and version line made above.
  viewDidLoad(bundle);
}

void WelcomeController::viewDidLoad(const BundleInfo& bundle) {
  bundleName = bundle.productName();
  descLabel->setText("Uninstall " + bundleName);
  nextButton->setText("Continue");
  ShowVersion(*versionLabel, bundle);
}

void WelcomeController::onClickDeletaAll() {
  checkButton->setIsSelected(!checkButton->isSelected());
  if (checkButton->isSelected()) checkButton->setLayerBackgroundColor(Qt::transparent);
  // Two flags move together: isSelected is the answer given to the script, state picks the look. A
  // first click turns both from false to true and shows the ticked image; a second click turns
  // both back. Setting the state repaints nothing, so updateSelectedAppearance must follow.
  checkButton->setState(checkButton->isSelected());
  checkButton->updateSelectedAppearance(checkButton->state());
}

void WelcomeController::onClickNext() {
  // Returns only when the run has ended, so the result is complete here.
  const UninstallResult result = runUninstallScript_(checkButton->isSelected());
  errorLabel->setText(QString::fromStdString(result.message));
  // A cancelled run has no message: the label is hidden, an error from an earlier try goes away,
  // and the page stays because succeeded() is false. A refused or failed run shows its message
  // instead.
  errorLabel->setVisible(!result.message.empty());
  if (result.succeeded() && okAction) okAction();
}

}  // namespace Corvalle_Uninstaller
