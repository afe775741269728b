/*
 * Draws a pill with an icon and a title that opens when the pointer enters and shrinks when it
 * leaves. setup() builds the children and turns hover tracking on; until then the hover handlers
 * start nothing. expand() and collapseNow() both go through animate(), which drives the pill's
 * geometry and the label's alpha separately. A transparent button covers the view and passes
 * clicks to onClickHandler.
 */
#include "BasePositionView.h"

#include <algorithm>
#include <memory>

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "FadingLabel.h"
#include "ViewAnimation.h"
#include "dispatch/MainQueue.h"

using namespace std::chrono_literals;

const QColor BasePositionView::kBackgroundColor{59, 59, 59};
const QColor BasePositionView::kLabelColor{243, 226, 222};

BasePositionView::BasePositionView(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {}

BasePositionView::~BasePositionView() = default;

std::chrono::milliseconds BasePositionView::scaled(std::chrono::milliseconds duration) const {
  // Any fraction of a millisecond is cut off: 400 ms at a scale of 0.5 gives 200 ms, and a scale
  // of 0 gives no duration.
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(duration.count()) * options_.timeScale));
}

void BasePositionView::setup() {
  // Allows setup() to be called again: the old children go, and the pointers are cleared before
  // new ones are made.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  title = nullptr, backgroundView = nullptr, button = nullptr;

  backgroundView = new QWidget(this);
  backgroundView->setObjectName("backgroundView");
  backgroundView->setGeometry(rect());
  backgroundView->setAttribute(Qt::WA_StyledBackground);
  backgroundView->setStyleSheet(QString("background-color: %1; border-radius: %2px;")
                                    .arg(kBackgroundColor.name())
                                    .arg(height() / 2));
  tracking_ = true;
  setMouseTracking(true);

  auto* icon = new QLabel(this);
  icon->setObjectName("icon");
  icon->setGeometry(5, 5, 20, 20);
  icon->setScaledContents(true);
  icon->setPixmap(QPixmap(QString::fromStdString(options_.iconPath)));

  title = new FadingLabel(this);
  title->setObjectName("title");
  const QString text = QString::fromStdString(options_.labelText);
  // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts once. Text
  // of 19 or more gets the smaller font and the higher position.
  const bool longText = text.toUcs4().size() > 18;
  title->setGeometry(longText ? QRect(25, 2, 115, 12) : QRect(25, 8, 115, 12));
  // The sizes are the points of a 72-dpi layout: pixels here, so the label fits its frame.
  QFont font = title->font();
  font.setPixelSize(longText ? 10 : 12);
  title->setFont(font);
  title->setText(text);
  title->setAlignment(Qt::AlignCenter);
  title->setTextInteractionFlags(Qt::NoTextInteraction);
  QPalette palette = title->palette();
  palette.setColor(QPalette::WindowText, kLabelColor);
  title->setPalette(palette);

  button = new QPushButton(this);
  button->setObjectName("button");
  button->setFlat(true);
  button->setText({});
  button->setGeometry(rect());
  button->setStyleSheet("background: transparent; border: none;");
  connect(button, &QPushButton::clicked, this, [this] { onClickButton(); });
  button->raise();  // added last: it takes every click
}

void BasePositionView::onClickButton() {
  if (onClickHandler) onClickHandler();
}

void BasePositionView::expand() { animate(rect(), 1.0, scaled(400ms), scaled(500ms)); }

void BasePositionView::animate(const QRect& pill, double labelAlpha, std::chrono::milliseconds pillTime,
                               std::chrono::milliseconds labelTime) {
  if (!backgroundView || !title) return;
  // The old animations must stop first, or two would write the same value. The new fade starts
  // from the label's present alpha, so reversing halfway does not jump.
  for (QPointer<QAbstractAnimation>* running : {&pillAnimation_, &labelAnimation_}) {
    if (*running) (*running)->stop();  // deletes itself
  }
  pillAnimation_ = AnimateProperty(backgroundView, "geometry", pill, pillTime);
  FadingLabel* label = title;
  labelAnimation_ = AnimateValue(label, label->alphaValue(), labelAlpha, labelTime,
                                 [label](double alpha) { label->setAlphaValue(alpha); });
}

void BasePositionView::setAlphaValue(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  // A fully opaque view carries no effect, which spares it the offscreen rendering.
  if (alpha_ >= 1.0) {
    setGraphicsEffect(nullptr);
    return;
  }
  OpacityOf(this)->setOpacity(alpha_);
}

void BasePositionView::collapse(std::chrono::milliseconds delay) {
  // The work may run after the view has been destroyed; the guarded pointer then turns it into a
  // no-op.
  QPointer<BasePositionView> self(this);
  auto run = [self] {
    if (self) self->collapseNow();
  };
  if (!options_.scheduler || delay <= 0ms) {
    // Without a scheduler a positive delay is not timed: the collapse is posted to the main queue,
    // or run at once if there is none. A delay of zero or less runs directly.
    if (options_.mainQueue && delay > 0ms) options_.mainQueue->Post(run);
    else run();
    return;
  }
  MainQueue* queue = options_.mainQueue;
  // The timer callback only posts to the main queue when there is one, so the widgets are changed
  // from there and not from the scheduler's callback.
  collapses_.push_back(options_.scheduler->scheduleAfter(delay, [queue, run] {
    if (queue) queue->Post(run);
    else run();
  }));
}

void BasePositionView::collapseNow() {
  if (!backgroundView) return;
  // Shrinks to a 30 pixel wide stub at the left, which still holds the icon (x 5 to 25).
  animate(QRect(0, 0, 30, backgroundView->height()), 0.0, scaled(400ms), scaled(400ms));
}

void BasePositionView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (tracking_) expand();
}

void BasePositionView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (tracking_) collapse(0ms);
}

void BasePositionView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the click area follows at once; the pill takes the new size at the next expand(), which
  // reads rect() then.
  if (button) button->setGeometry(rect());
}
