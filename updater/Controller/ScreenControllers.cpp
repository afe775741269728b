/*
 * Builds the updater's five screens and turns state into widget text and visibility. The owner
 * calls a setter for the content and assigns or passes in closures, which the buttons look up when
 * clicked, so actions can change after construction. The progress screen keeps its state in a
 * ProgressModel and redraws from it after each change. Child widgets belong to their Qt parents,
 * so nothing here deletes them.
 */
#include "Controller/ScreenControllers.h"

#include <QPainter>

#include "Controller/CustomView.h"
#include <QVBoxLayout>

namespace {

QLabel* centredLabel(QWidget* parent, int pointSize) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setFamilies({"Helvetica Neue", "Helvetica", "Sans Serif"});
  // The size is in pixels despite the parameter's name. The minimum height leaves room for about
  // three lines, 48 pixels for size 16, as the texts wrap.
  font.setPixelSize(pointSize);
  label->setFont(font);
  label->setMinimumHeight(pointSize * 3);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
  return label;
}

QPushButton* roundButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  // The height of 36 is twice the 18 pixel border radius in the style, which gives fully round
  // ends. Change the two together.
  button->setMinimumSize(160, 36);
  button->setStyleSheet(
      "QPushButton { border: 1px solid #34c759; border-radius: 18px; color: #34c759; padding: 4px 20px; }"
      "QPushButton:hover { background: #34c759; color: white; }");
  return button;
}

// "icon_finish" (a tick) and "icon_unfinish" (a cross), drawn rather than shipped.
QPixmap icon(bool finished) {
  QPixmap pixmap(96, 96);
  // A new pixmap has undefined content, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = finished ? QColor(0x34, 0xc7, 0x59) : QColor(0xff, 0x5a, 0x4f);
  painter.setPen(QPen(colour, 6));
  // The circle spans 6 to 90, and the 6 pixel pen adds 3 on either side, so the ring covers 3 to
  // 93 and is not clipped by the 96 pixel image.
  painter.drawEllipse(6, 6, 84, 84);
  if (finished) {
    painter.drawPolyline(QPolygon({QPoint(28, 50), QPoint(42, 64), QPoint(70, 34)}));
  } else {
    painter.drawLine(32, 32, 64, 64);
    painter.drawLine(64, 32, 32, 64);
  }
  return pixmap;
}

}  // namespace

const char* const PrivacyController::kInstructionText =
    "The firmware could not be written to the device's storage volume.\n\n"
    "Please check that the device's volume is mounted and that you may write to it, "
    "then reconnect the device and start the updater again.";

PrivacyController::PrivacyController(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  textLabel = centredLabel(this, 16);
  textLabel->setText(kInstructionText);
  textLabel->setContentsMargins(40, 0, 40, 0);
  layout->addWidget(textLabel);
}

// Puts the search panel and the error panel into one layout and keeps only one visible at a time;
// a hidden widget takes no room there, so the visible one gets the whole area. The title stays
// empty until showSearching sets it.
ConnectController::ConnectController(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  searchView = new QWidget(this);
  auto* searchLayout = new QVBoxLayout(searchView);
  auto* spinner = new QProgressBar(searchView);
  // A range of 0 to 0 makes Qt draw a moving busy bar, which serves as the spinner.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(240);
  searchTitle = centredLabel(searchView, 16);
  searchLayout->addStretch();
  searchLayout->addWidget(spinner, 0, Qt::AlignHCenter);
  searchLayout->addWidget(searchTitle);
  searchLayout->addStretch();
  auto* panel = new CustomView(this);
  panel->setColor(QColor(0xff, 0xff, 0xff));
  panel->setCornerRadius(12);
  panel->setBorderWidth(1);
  panel->setBorderColor(QColor(0xd1, 0xd1, 0xd6));
  errorView = panel;
  auto* errorLayout = new QVBoxLayout(errorView);
  errorMeassage = centredLabel(errorView, 16);
  tryAgainButton = roundButton("Try again", errorView);
  errorLayout->addStretch();
  errorLayout->addWidget(errorMeassage);
  errorLayout->addWidget(tryAgainButton, 0, Qt::AlignHCenter);
  errorLayout->addStretch();
  layout->setContentsMargins(40, 60, 40, 60);
  layout->addWidget(searchView);
  layout->addWidget(errorView);
  // The screen starts in its search state.
  errorView->hide();
  QObject::connect(tryAgainButton, &QPushButton::clicked, this, [this] { onClickTryAgain(); });
}

void ConnectController::showSearching() {
  searchView->show();
  errorView->hide();
  searchTitle->setText("Searching camera...");
}

void ConnectController::showError(const std::string& text) {
  searchView->hide();
  errorView->show();
  errorMeassage->setText(QString::fromStdString(text));
}

// Switches the panels before running the action, so an error that the action shows at once is not
// covered by the search panel again.
void ConnectController::onClickTryAgain() {
  searchView->show();
  errorView->hide();
  if (tryAgainAction) tryAgainAction();
}

// Lays out the number, a busy bar and the real bar above the message. The two bars are separate
// widgets, because the model hides the spinner as soon as it shows a value.
ProgresController::ProgresController(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  progressIndicator = new QProgressBar(this);
  progressIndicator->setRange(0, 0);
  progressIndicator->setTextVisible(false);
  progressIndicator->setMaximumWidth(240);
  progressBar = new QProgressBar(this);
  progressBar->setRange(0, 100);
  progressBar->setTextVisible(false);
  progressBar->setFixedSize(360, 8);
  // "AppleGreen" tint.
  progressBar->setStyleSheet(
      "QProgressBar { border: none; background: #e5e5ea; border-radius: 4px; }"
      "QProgressBar::chunk { background: #34c759; border-radius: 4px; }");
  progressValueLabel = centredLabel(this, 28);
  message = centredLabel(this, 16);
  layout->addStretch();
  layout->addWidget(progressValueLabel);
  layout->addWidget(progressIndicator, 0, Qt::AlignHCenter);
  layout->addWidget(progressBar, 0, Qt::AlignHCenter);
  layout->addWidget(message);
  layout->addStretch();
  // Brings the widgets in line with the model's defaults: spinner visible, number 0, and the bar
  // still indeterminate.
  refresh();
}

// Rewrites every widget from the model, so the setters need not know which fields a call changed.
// Whoever changes model_ has to call this afterwards, or the screen keeps the old state.
void ProgresController::refresh() {
  progressIndicator->setVisible(model_.spinnerVisible);
  // An upper limit of 0 shows the busy animation until the model marks the bar as determinate.
  progressBar->setRange(0, model_.barDeterminate ? 100 : 0);
  // QProgressBar ignores a value outside its range, while the label below prints the number as it
  // is.
  progressBar->setValue(model_.shownValue);
  progressValueLabel->setText(QString::number(model_.shownValue));
  message->setText(QString::fromStdString(model_.message));
}

void ProgresController::showType(int type) {
  model_.showType(type);
  refresh();
}
void ProgresController::setUacProgress(int value) {
  model_.setUacProgress(value);
  refresh();
}
void ProgresController::setUvcProgress(int value) {
  // The number shown can differ from the one passed in, since the model never goes below the last
  // audio value.
  model_.setUvcProgress(value);
  refresh();
}

CompleteController::CompleteController(std::function<bool()> open, std::function<void()> quit, QWidget* parent)
    : QWidget(parent), open_(std::move(open)), quit_(std::move(quit)) {
  auto* layout = new QVBoxLayout(this);
  auto* image = new QLabel(this);
  // The picture is fixed, as this screen appears only for success; the title waits for
  // setCameraName.
  image->setPixmap(icon(true));
  image->setAlignment(Qt::AlignCenter);
  titleLabel = centredLabel(this, 16);
  openButton = roundButton("Open Corvalle", this);
  layout->addStretch();
  layout->addWidget(image);
  layout->addWidget(titleLabel);
  layout->addWidget(openButton, 0, Qt::AlignHCenter);
  layout->addStretch();
  QObject::connect(openButton, &QPushButton::clicked, this, [this] { onClickOpenStudio(); });
}

void CompleteController::setCameraName(const std::string& name) {
  // Kept besides the title because the button's handler tests it.
  cameraName = name;
  titleLabel->setText(QString::fromStdString(name + " firmware update complete."));
}

// Without a camera name the click only hides the button, and neither closure runs. With one, the
// application is started before the updater is told to quit; the order matters, as quitting first
// could end the process before the start.
void CompleteController::onClickOpenStudio() {
  if (cameraName.empty()) {
    openButton->hide();
    return;
  }
  openButton->show();
  if (open_) open_();
  if (quit_) quit_();
}

// One layout serves three messages. The setters below choose icon, text and button label but leave
// `action` alone, so the caller must assign a matching one each time.
ErrorController::ErrorController(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  imageView = new QLabel(this);
  imageView->setAlignment(Qt::AlignCenter);
  messageLabel = centredLabel(this, 16);
  actionButton = roundButton("Close", this);
  layout->addStretch();
  layout->addWidget(imageView);
  layout->addWidget(messageLabel);
  layout->addWidget(actionButton, 0, Qt::AlignHCenter);
  layout->addStretch();
  QObject::connect(actionButton, &QPushButton::clicked, this, [this] { onClickActionButton(); });
}

void ErrorController::setLatestVersion(const std::vector<std::string>& names) {
  imageView->setPixmap(icon(true));
  // Names the last device in the list, so with two names the second appears. The empty test is
  // needed because back() on an empty vector is undefined; the text then says "Camera".
  messageLabel->setText(QString::fromStdString((names.empty() ? std::string("Camera") : names.back()) +
                                               " firmware is latest version."));
  actionButton->setText("Close");
}

void ErrorController::setInstallError(const std::string& name) {
  imageView->setPixmap(icon(false));
  // The name goes into the middle of the sentence, so the flow passes it in lower case, as
  // "camera".
  messageLabel->setText(QString::fromStdString("An error occurred during the installation of " + name +
                                               " firmware.\n Please reconnect the camera and try again."));
  actionButton->setText("Reinstall");
}

void ErrorController::setCheckFailed() {
  imageView->setPixmap(icon(false));
  messageLabel->setText("Cannot reach the update service.\n Please check the network connection and try again.");
  actionButton->setText("Try again");
}

void ErrorController::onClickActionButton() {
  // Until the first message assigns an action, a click does nothing.
  if (action) action();
}
