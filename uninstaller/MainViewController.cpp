/*
 * Builds the three pages, wires their okActions in prepare, and from then on moves only by setting
 * `state` and calling showState. The pages know nothing of each other: each one just calls its
 * okAction. The wiring has to precede the first showState, which uses progressController once the
 * state is progress.
 */
#include "MainViewController.h"

#include <QEvent>
#include <QPointer>
#include <QGridLayout>
#include <QVBoxLayout>

namespace Corvalle_Uninstaller {

namespace {

// The page becomes a child of the container, and the container of `parent`, so deleting the parent
// deletes both.
QWidget* Container(QWidget* parent, QWidget* page) {
  auto* container = new QWidget(parent);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  page->setParent(container);
  layout->addWidget(page);
  return container;
}

}  // namespace

MainViewController::MainViewController(const BundleInfo& bundle, WelcomeController::ScriptRunner runUninstallScript,
                                       DelayedQueue& queue, std::function<void()> terminate, QWidget* parent)
    : QWidget(parent), terminate_(std::move(terminate)) {
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);

  auto* welcome = new WelcomeController(bundle, std::move(runUninstallScript));
  auto* progress = new ProgressController(bundle, queue);
  auto* complete = new CompleteController(bundle);
  welcomeView = Container(this, welcome);
  progressView = Container(this, progress);
  completeView = Container(this, complete);
  // The three containers share one place; showState decides which one is visible.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(welcomeView, 0, 0);
  layout->addWidget(progressView, 0, 0);
  layout->addWidget(completeView, 0, 0);

  prepare("welcomeSegue", welcome);
  prepare("progressSegue", progress);
  prepare("completeSegue", complete);
  showState();
}

void MainViewController::prepare(const QString& segue, QWidget* destination) {
  // The pointer turns null when this widget is destroyed, so an okAction called after that does
  // nothing.
  QPointer<MainViewController> self(this);
  if (segue == "welcomeSegue") {
    welcomeController = static_cast<WelcomeController*>(destination);
    welcomeController->okAction = [self] {
      if (!self) return;
      self->state = UninstallState::progress;
      self->showState();
    };
  } else if (segue == "progressSegue") {
    progressController = static_cast<ProgressController*>(destination);
    progressController->okAction = [self] {
      if (!self) return;
      self->state = UninstallState::complete;
      self->showState();
    };
  } else if (segue == "completeSegue") {
    completeController = static_cast<CompleteController*>(destination);
    completeController->okAction = [self] {
      if (self && self->terminate_) self->terminate_();
    };
  }
}

void MainViewController::showState() {
  welcomeView->setVisible(state == UninstallState::welcome);
  progressView->setVisible(state == UninstallState::progress);
  completeView->setVisible(state == UninstallState::complete);
  // Every call in the progress state posts the whole sequence again, so call showState only once
  // on entering that page.
  if (state == UninstallState::progress) progressController->startFakeProgress();
}

void MainViewController::showEvent(QShowEvent* event) {
  // The window is looked up here rather than in the constructor because this widget may be put
  // into another window later; the filter then moves from the old window to the new one.
  QWidget::showEvent(event);
  // Become the window's delegate: its close request ends the program.
  if (QWidget* w = window(); w != delegateOf_) {
    if (delegateOf_) delegateOf_->removeEventFilter(this);
    delegateOf_ = w;
    w->installEventFilter(this);
  }
}

bool MainViewController::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base result is returned, so the window still handles its own
  // close after terminate_ returns.
  if (watched == delegateOf_ && event->type() == QEvent::Close && terminate_) terminate_();
  return QWidget::eventFilter(watched, event);
}

}  // namespace Corvalle_Uninstaller
