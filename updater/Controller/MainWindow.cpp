/*
 * Shows one of five stacked screens at a time and fades it in. The show methods fill a screen with
 * its text and button action and hand it to fadeIn, which ends running fades, hides all screens
 * and animates the chosen one. Progress values go straight to the progress screen without a fade.
 * The window's close event and the complete screen's button both end in terminate().
 */
#include "Controller/MainWindow.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedLayout>

MainWindow::MainWindow(std::function<bool()> openApplication, std::function<void()> quit) : quit_(std::move(quit)) {
  setWindowTitle("Corvalle Updater");
  setFixedSize(560, 380);
  setAutoFillBackground(true);
  auto* stack = new QStackedLayout(this);
  // StackAll leaves visibility alone, so hiding and showing in fadeIn decides what the user sees.
  stack->setStackingMode(QStackedLayout::StackAll);
  privacyController = new PrivacyController(this);
  connectController = new ConnectController(this);
  progresController = new ProgresController(this);
  completeController = new CompleteController(std::move(openApplication), [this] { terminate(); }, this);
  errorController = new ErrorController(this);
  for (QWidget* screen : screens()) {
    auto* effect = new QGraphicsOpacityEffect(screen);
    effect->setOpacity(0.0);
    // The screen takes ownership of the effect. fadeIn casts graphicsEffect() back to this type
    // unchecked, so each screen must keep it.
    screen->setGraphicsEffect(effect);
    screen->setAutoFillBackground(true);
    screen->hide();
    stack->addWidget(screen);
  }
}

MainWindow::~MainWindow() = default;

std::array<QWidget*, 5> MainWindow::screens() const {
  return {privacyController, connectController, progresController, completeController, errorController};
}

void MainWindow::fadeIn(QWidget* screen) {
  // Must come first: a fade still running would go on writing opacity to a screen that is hidden
  // below. The target is reset as well, so showing the same screen twice fades it in again from 0.
  finishFades();
  for (QWidget* other : screens()) {
    static_cast<QGraphicsOpacityEffect*>(other->graphicsEffect())->setOpacity(0.0);
    other->hide();
  }
  screen->show();
  screen->raise();
  auto* animation = new QPropertyAnimation(screen->graphicsEffect(), "opacity", this);
  animation->setDuration(kFadeMilliseconds);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  fades_.push_back(animation);
  QObject::connect(animation, &QPropertyAnimation::finished, this, [this, animation] {
    // Taken off the list before deletion, so finishFades never meets a dead pointer.
    std::erase(fades_, animation);
    animation->deleteLater();
  });
  animation->start();
}

void MainWindow::finishFades() {
  // Walks a copy because reaching the end emits finished, whose handler erases from fades_. The
  // loop after it deals with whatever is still listed.
  for (QPropertyAnimation* animation : std::vector<QPropertyAnimation*>(fades_)) {
    animation->setCurrentTime(animation->duration());
    animation->stop();
  }
  for (QPropertyAnimation* animation : fades_) animation->deleteLater();
  fades_.clear();
}

// isVisibleTo ignores whether the window itself is shown, so this also answers before the window
// appears.
QWidget* MainWindow::visibleScreen() const {
  for (QWidget* screen : screens())
    if (screen->isVisibleTo(const_cast<MainWindow*>(this))) return screen;
  return nullptr;
}

void MainWindow::showPrivacyView() { fadeIn(privacyController); }

void MainWindow::showConnectView() {
  fadeIn(connectController);
  connectController->showSearching();
}

void MainWindow::showConnectError(const std::string& message) {
  fadeIn(connectController);
  connectController->showError(message);
}

void MainWindow::showProgressView(int type) {
  progresController->showType(type);
  fadeIn(progresController);
}

void MainWindow::showCompleteView(const std::string& cameraName) {
  completeController->setCameraName(cameraName);
  fadeIn(completeController);
}

void MainWindow::showLatestVersion(const std::vector<std::string>& names, std::function<void()> action) {
  fadeIn(errorController);
  errorController->setLatestVersion(names);
  // Replaced with every message, so the shared button runs the action that belongs to the text on
  // screen.
  errorController->action = std::move(action);
}

void MainWindow::showInstallError(const std::string& name, std::function<void()> action) {
  fadeIn(errorController);
  errorController->setInstallError(name);
  errorController->action = std::move(action);
}

void MainWindow::showCheckFailed(std::function<void()> action) {
  fadeIn(errorController);
  errorController->setCheckFailed();
  errorController->action = std::move(action);
}

void MainWindow::setUvcProgress(int value) { progresController->setUvcProgress(value); }
void MainWindow::setUacProgress(int value) { progresController->setUacProgress(value); }

void MainWindow::terminate() {
  if (quit_) quit_();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  terminate();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Comes with every show event, so the callback must bear repeated calls; viewWillAppear does so
  // through its flag.
  if (onAppear) onAppear();
}
