#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <functional>
#include <optional>

#include "BundleInfo.h"
#include "DelayedQueue.h"

namespace Corvalle_Uninstaller {

// The bar colour that shows `color` with the bar's own opacity; nullopt when `color` cannot be
// taken as RGB, in which case the bar loses any tint.
std::optional<QColor> ProgressTint(const QColor& color);

// The second page. The removal has already ended when it shows; startFakeProgress plays a fixed
// sequence: "90" and +90 after 1 s, "100" and +10 after 2 s, okAction after 3 s.
class ProgressController : public QWidget {
  Q_OBJECT

 public:
  ProgressController(const BundleInfo& bundle, DelayedQueue& queue, QWidget* parent = nullptr);

  void startFakeProgress();
  void setProgress(const QString& text, double increment);
  void tintProgressBar(const QColor& color);

  QLabel* valueLabel = nullptr;
  QLabel* versionLabel = nullptr;
  QLabel* descLabel = nullptr;
  QProgressBar* progressBar = nullptr;

  QString bundleName;
  std::function<void()> okAction;

 private:
  void viewDidLoad(const BundleInfo& bundle);

  DelayedQueue& queue_;
};

}  // namespace Corvalle_Uninstaller
