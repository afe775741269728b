/*
 * Builds the launch screen and hands its window over to the main controller. The constructor only
 * creates and places the widgets; viewDidLoad() fills in the texts, starts the camera connection
 * and arms a timer that ends in showTutorial() or showMain(). During the tutorial the pager holds
 * the page state, the click handlers move it, and showPage() copies it to the arrows, buttons,
 * dots and picture. Skip, start and the timer all leave through showMain(), which swaps the
 * window's content and then picks a full-size or compact window.
 */
#include "Controller/LaunchViewController.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>

#include "Manager/CameraManager.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/ResourceTable.h"
#include "Manager/MachManager.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"
#include "Manager/ConfigManager.h"
#include "defaults/UserDefaults.h"

namespace {

constexpr QSize kLaunchSize{800, 500};
constexpr int kBarHeight = 64;

// The effect is created on first use and reused afterwards, so alphaOf() can read the value back
// from it.
void setAlpha(QWidget* widget, double alpha) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(alpha);
}

// Without a lookup function the key itself becomes the visible text.
QString text(const std::function<std::string(std::string_view)>& lookup, std::string_view key) {
  return QString::fromStdString(lookup ? lookup(key) : std::string(key));
}

// The page dot, drawn when the resource table has none.
QPixmap slideDot() {
  QPixmap dot = ResourceTable::image(QStringLiteral("slide_dot"));
  if (!dot.isNull()) return dot;
  dot = QPixmap(10, 10);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(1, 1, 8, 8));
  return dot;
}

}  // namespace

LaunchViewController::LaunchViewController(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)) {
  setObjectName(QStringLiteral("LaunchViewController"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(24, 26, 30));
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  resize(kLaunchSize);

  contentImage = new QLabel(this);
  contentImage->setAlignment(Qt::AlignCenter);
  contentImage->setScaledContents(true);

  versionLabel = new QLabel(this);
  versionLabel->setAlignment(Qt::AlignCenter);
  QFont big = versionLabel->font();
  big.setPointSize(16);
  versionLabel->setFont(big);

  launchBottomView = new CustomView(this);
  launchBottomView->setColor(QColor(0, 0, 0, 90));
  rightLabel = new QLabel(launchBottomView);
  rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  tutorialBottomView = new CustomView(this);
  tutorialBottomView->setColor(QColor(0, 0, 0, 140));
  rememberButton = new CustomButton(QRect(0, 0, 18, 18), d_.scheduler, tutorialBottomView);
  rememberButton->setCheckable(true);
  rememberButton->setCornerRadius(3);
  rememberButton->setBorderWidth(1);
  rememberLabel = new QLabel(tutorialBottomView);
  rememberButton->setBorderColor(QColor(0x8a, 0x8f, 0x99));
  rememberButton->setActiveBorderColor(Qt::white);
  skipButton = new QPushButton(tutorialBottomView);
  startButton = new CustomButton(QRect(0, 0, 96, 30), d_.scheduler, tutorialBottomView);
  startButton->setCornerRadius(4);
  startButton->setBorderWidth(1);
  tutorialIndexView = new QWidget(tutorialBottomView);
  auto* dots = new QHBoxLayout(tutorialIndexView);
  dots->setContentsMargins(0, 0, 0, 0);
  dots->setSpacing(8);

  prevButton = new QPushButton(QStringLiteral("‹"), this);
  nextButton = new QPushButton(QStringLiteral("›"), this);
  skipButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: transparent; border: 1px solid #8a8f99; border-radius: 4px; }"));
  // The arrows lie over the page picture rather than in the bottom bar, so they are hidden
  // separately here until showTutorial() shows them.
  for (QPushButton* arrow : {prevButton, nextButton}) {
    arrow->setFlat(true);
    arrow->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"));
    QFont font = arrow->font();
    font.setPointSize(28);
    arrow->setFont(font);
    arrow->hide();
  }
  tutorialBottomView->hide();

  connect(rememberButton, &QAbstractButton::clicked, this, [this] { onClickRemember(); });
  connect(skipButton, &QPushButton::clicked, this, [this] { onClickSkip(); });
  connect(startButton, &QAbstractButton::clicked, this, [this] { onClickStart(); });
  connect(prevButton, &QPushButton::clicked, this, [this] { onClickPrevTutorial(); });
  connect(nextButton, &QPushButton::clicked, this, [this] { onClickNextTutorial(); });
  // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
  // done by hand. It must come last, since it touches every child.
  layoutChildren();
}

LaunchViewController::~LaunchViewController() = default;

double LaunchViewController::alphaOf(const QWidget* widget) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

// A stored true overrides the configuration; a missing value counts as false, so a first launch
// can show the tutorial.
bool LaunchViewController::isTutorialDue() const {
  if (d_.defaults.Bool(kTutorialSkip).value_or(false)) return false;
  // A tutorial without pages has nothing to show.
  return d_.config.enableTutorial && !d_.config.tutorialUI.empty();
}

void LaunchViewController::viewDidLoad() {
  rememberLabel->setText(text(d_.localizedString, "update_no_ask_name"));
  skipButton->setText(text(d_.localizedString, "skip_name"));
  startButton->setTitle(text(d_.localizedString, "start_name"));
  rightLabel->setText(text(d_.localizedString, "copyright_text"));
  if (!d_.version.empty()) {
    versionLabel->setText(text(d_.localizedString, "version_text") + ' ' + QString::fromStdString(d_.version));
  }
  // Runs before connectCamera() and isTutorialDue(), so both work with whatever it changes in the
  // settings.
  if (d_.setupSettings) d_.setupSettings();
  d_.camera.connectCamera();
  // The choice is made before the delay and captured by value; a change to the stored skip flag
  // while the timer runs does not alter it.
  const bool tutorial = isTutorialDue();
  launchTimer_ = d_.scheduler.scheduleAfter(kLaunchDelay, [this, tutorial] {
    if (tutorial) {
      showTutorial();
    } else {
      showMain();
    }
  });
}

void LaunchViewController::showTutorial() {
  // The timer's path has already checked for pages, but this method is public. Going on to
  // showMain() keeps a direct call from stopping at an empty tutorial.
  if (d_.config.tutorialUI.empty()) {
    showMain();
    return;
  }
  launchBottomView->hide();
  versionLabel->hide();
  startButton->hide();
  skipButton->show();
  startButton->setTextColor(ResourceTable::color(QStringLiteral("tintColor"), QColor(0, 150, 255)));
  startButton->setBorderColor(startButton->textColor());
  startButton->updateSelectedAppearance(startButton->state());

  // A new pager and new dots let the tutorial be started again without leftovers. Deleting a label
  // also takes it out of its layout, and the vector is cleared so that no dangling pointers stay
  // in it.
  pager_ = TutorialPager(d_.config.tutorialUI.size());
  for (QLabel* dot : dotIndexImageView) delete dot;
  dotIndexImageView.clear();
  const QPixmap dot = slideDot();
  for (std::size_t i = 0; i < pager_.pageCount(); ++i) {
    auto* view = new QLabel(tutorialIndexView);
    view->setPixmap(dot);
    dotIndexImageView.push_back(view);
    tutorialIndexView->layout()->addWidget(view);
  }
  prevButton->show();
  nextButton->show();
  showPage();
  tutorialBottomView->show();
  // The dots have just changed the width of their row, so it has to be centred again.
  layoutChildren();
}

// Brings the widgets in line with the pager; call it after every change of page. The arrows change
// only in alpha and still receive clicks, which is why the click handlers check whether the pager
// really moved.
void LaunchViewController::showPage() {
  setAlpha(prevButton, pager_.prevAlpha());
  setAlpha(nextButton, pager_.nextAlpha());
  skipButton->setVisible(pager_.skipShown());
  startButton->setVisible(pager_.startShown());
  for (std::size_t i = 0; i < dotIndexImageView.size(); ++i) setAlpha(dotIndexImageView[i], pager_.dotAlpha(i));
  contentImage->setPixmap(pagePicture(pager_.tutorialIndex()));
}

QPixmap LaunchViewController::pagePicture(std::size_t index) const {
  // at() throws for an index past the end. The pager was sized from this same list, so its index
  // fits as long as the list has not shrunk since showTutorial().
  const std::string& name = d_.config.tutorialUI.at(index);
  const std::string localized = d_.localizedImageName ? d_.localizedImageName(name) : name;
  QPixmap picture = ResourceTable::image(QString::fromStdString(localized));
  if (!picture.isNull()) return picture;
  // The pictures are resources of the installed product; without one the page says which it is.
  picture = QPixmap(kLaunchSize);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, kLaunchSize.height());
  gradient.setColorAt(0, QColor(40, 56, 84));
  gradient.setColorAt(1, QColor(16, 18, 24));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(22);
  painter.setFont(font);
  // The rectangle ends 64 pixels above the bottom, which centres the text in the part the bar
  // leaves free. Index 2 of 5 pages reads "3 / 5".
  painter.drawText(picture.rect().adjusted(0, 0, 0, -kBarHeight), Qt::AlignCenter,
                   QString::fromStdString(localized) + QStringLiteral("\n%1 / %2").arg(index + 1).arg(pager_.pageCount()));
  return picture;
}

// Flips the selection and stores it at once, so the choice holds however the tutorial is left. A
// second click stores false again.
void LaunchViewController::onClickRemember() {
  rememberButton->isSelected = !rememberButton->isSelected;
  rememberButton->setState(rememberButton->isSelected);
  rememberButton->updateSelectedAppearance(rememberButton->isSelected);
  d_.defaults.SetBool(kTutorialSkip, rememberButton->isSelected);
}

void LaunchViewController::onClickPrevTutorial() {
  if (pager_.previous()) showPage();
}

void LaunchViewController::onClickNextTutorial() {
  if (pager_.next()) showPage();
}

// Replaces this view with the main controller's and sizes the window. There are three outcomes: a
// plain show while streaming, the saved full-size frame, or the compact window.
void LaunchViewController::showMain() {
  auto* window = qobject_cast<QMainWindow*>(this->window());
  // After the handover this view is no longer the window's central widget, so a second call, such
  // as a double click on skip, ends here.
  if (!window || window->centralWidget() != this || !d_.makeMainController) return;
  launchTimer_.cancel();
  // Changing a window flag hides the window in Qt, hence the show() calls further down.
  window->setWindowFlag(Qt::FramelessWindowHint, false);
  window->setWindowFlag(Qt::WindowTitleHint, true);
  window->setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

  MainControllerSlot main = d_.makeMainController();
  if (!main.view) return;
  // The view is taken out first because setCentralWidget() would dispose of the widget in place.
  // Deletion waits for the event loop, as a click or timer callback of this object may still be on
  // the stack.
  window->takeCentralWidget();
  window->setCentralWidget(main.view);
  deleteLater();

  using namespace WindowGeometry;
  // A compact start needs both the setting and a camera that is connected at this moment; a camera
  // found later does not bring it about here.
  const bool compactStart = d_.config.defaultSimple && d_.camera.connectMode->value() == ConnectMode::connected;
  if (!compactStart) {
    if (d_.mach.isStreaming()) {
      window->show();
      return;  // the main controller turns compact at its first appearance
    }
    if (auto screen = d_.screen.frame()) {
      setWindowLevel(*window, WindowLevel::normal);
      window->setMinimumSize(minimumFullSize);
      window->setMaximumSize(screen->width(), screen->height() - screenMargin);
      QRect frame(QPoint(0, 0), savedFullSize(d_.defaults));
      // The origin is optional: without a saved one the frame stays at (0, 0) only until it is
      // centred below.
      auto origin = savedFullOrigin(d_.defaults);
      if (origin) frame.moveTopLeft(*origin);
      const QRect visible = d_.screen.availableGeometry().value_or(*screen);
      // A saved position can lie on a display that is gone. With a visible area of 1920 x 1080 at
      // (0, 0), an origin of (2500, 100) misses it and the frame is centred; a partial overlap is
      // enough to keep the position.
      if (!origin || !frame.intersects(visible)) frame = centred(frame, *screen);
      window->setGeometry(frame);
    }
    window->show();
    return;
  }
  // The controller switches before the window is measured, so the limits and geometry set below
  // are applied last. Its return value is not used.
  if (main.enterSimpleMode) main.enterSimpleMode();
  const auto format = d_.camera.cameraFormat();
  const QSize size(compactPreviewWidth(format.width, format.height) + compactBoardWidth, compactHeight);
  setWindowLevel(*window, WindowLevel::floating);
  // The minimum is lifted first, so that an earlier, larger one cannot hold the window above the
  // compact size. The top left corner stays where it was.
  window->setMinimumSize(0, 0);
  window->setMaximumSize(size);
  window->setGeometry(QRect(window->geometry().topLeft(), size));
  window->show();
}

void LaunchViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

// Places every child from the current size. Children of the two bars use the bar's own
// coordinates, so their y values count from the top of the bar.
void LaunchViewController::layoutChildren() {
  const int w = width(), h = height();
  contentImage->setGeometry(0, 0, w, h);
  versionLabel->setGeometry(0, h / 2 - 20, w, 40);
  launchBottomView->setGeometry(0, h - kBarHeight, w, kBarHeight);
  rightLabel->setGeometry(16, 0, w - 32, kBarHeight);
  tutorialBottomView->setGeometry(0, h - kBarHeight, w, kBarHeight);
  rememberButton->setGeometry(20, (kBarHeight - 18) / 2, 18, 18);
  rememberLabel->setGeometry(46, 0, 220, kBarHeight);
  // The row must take its size from its dots first, because the centring on the next line reads
  // that size.
  tutorialIndexView->adjustSize();
  tutorialIndexView->move((w - tutorialIndexView->width()) / 2, (kBarHeight - tutorialIndexView->height()) / 2);
  // Skip and start share one rectangle, and showPage() sets which is visible. At a width of 800 it
  // spans 684 to 780, leaving 20 on the right.
  skipButton->setGeometry(w - 116, (kBarHeight - 30) / 2, 96, 30);
  startButton->setGeometry(w - 116, (kBarHeight - 30) / 2, 96, 30);
  prevButton->setGeometry(12, h / 2 - 30, 48, 60);
  nextButton->setGeometry(w - 60, h / 2 - 30, 48, 60);
}
