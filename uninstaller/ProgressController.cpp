/*
 * Shows a bar and a number that follow a timed script, not measured work. startFakeProgress posts
 * the steps on the queue, setProgress applies each one to label and bar, and the last step hands
 * over through okAction.
 */
#include "ProgressController.h"

#include <QVBoxLayout>
#include <cmath>

#include "UninstallerLook.h"

namespace Corvalle_Uninstaller {

std::optional<QColor> ProgressTint(const QColor& color) {
  if (!color.isValid()) return std::nullopt;
  const QColor rgb = color.toRgb();
  // Rebuilt from red, green and blue alone, which drops the alpha: a half-transparent blue comes
  // back opaque.
  return QColor(rgb.red(), rgb.green(), rgb.blue());
}

ProgressController::ProgressController(const BundleInfo& bundle, DelayedQueue& queue, QWidget* parent)
    : QWidget(parent), queue_(queue) {
  descLabel = new QLabel(this);
  StyleTitleLabel(*descLabel);
  progressBar = new QProgressBar(this);
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setTextVisible(false);
  progressBar->setFixedHeight(10);
  valueLabel = new QLabel(this);
  valueLabel->setAlignment(Qt::AlignCenter);
  valueLabel->setStyleSheet("color: #606060;");
  versionLabel = MakeVersionLabel(this);

  auto* layout = MakePageColumn(this, descLabel);
  layout->addSpacing(24);
  layout->addWidget(progressBar);
  layout->addSpacing(8);
  layout->addWidget(valueLabel);
  layout->addStretch(3);
  layout->addWidget(versionLabel, 0, Qt::AlignLeft);

  // Comes last because it writes to the labels and the bar created above.
  viewDidLoad(bundle);
}

void ProgressController::viewDidLoad(const BundleInfo& bundle) {
  bundleName = bundle.productName();
  descLabel->setText(bundleName + " is uninstalling");
  valueLabel->setText("0");
  tintProgressBar(TintColor());
  ShowVersion(*versionLabel, bundle);
}

void ProgressController::startFakeProgress() {
  using std::chrono::seconds;
  // All three delays count from this call, not from one another. The steps use the page itself, so
  // it must still exist when they run.
  queue_.PostAfter(seconds(1), [this] { setProgress("90", 90); });
  queue_.PostAfter(seconds(2), [this] { setProgress("100", 10); });
  queue_.PostAfter(seconds(3), [this] {
    if (okAction) okAction();
  });
}

void ProgressController::setProgress(const QString& text, double increment) {
  valueLabel->setText(text);
  // The number is added to the current value, while the text is shown as given: 0 + 90 = 90, then
  // 90 + 10 = 100. QProgressBar ignores a value outside its range, so a further step leaves the
  // bar at 100.
  progressBar->setValue(progressBar->value() + static_cast<int>(std::lround(increment)));
}

void ProgressController::tintProgressBar(const QColor& color) {
  const std::optional<QColor> tint = ProgressTint(color);
  if (!tint) {
    // An empty palette removes the page's own colours, and the bar goes back to the inherited
    // ones.
    progressBar->setPalette(QPalette());
    return;
  }
  QPalette palette = progressBar->palette();
  palette.setColor(QPalette::Highlight, *tint);
  progressBar->setPalette(palette);
}

}  // namespace Corvalle_Uninstaller
