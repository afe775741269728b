/*
 * Shows a mouse state as a widget's cursor and handles the tool tip of a second widget. The image
 * comes from CursorImageFor(), and fallbackShape() steps in when its file cannot be loaded. Both
 * widgets are held by guarded pointers, so calls after their destruction do nothing.
 */
#include "QtRegionPointerFeedback.h"

#include <QCursor>
#include <QPixmap>
#include <QString>
#include <QToolTip>

namespace {

Qt::CursorShape fallbackShape(MouseState state) {
  switch (state) {
    case MouseState::anyMove:
    case MouseState::anyDrag: return Qt::SizeAllCursor;
    case MouseState::hMove:
    case MouseState::dragLeft:
    case MouseState::dragRight: return Qt::SizeHorCursor;
    case MouseState::dragTop:
    case MouseState::dragBottom: return Qt::SizeVerCursor;
    // Opposite corners share a diagonal: left-top and right-bottom lie on the falling one, the
    // other two on the rising one.
    case MouseState::dragLeftTop:
    case MouseState::dragRightBottom: return Qt::SizeFDiagCursor;
    case MouseState::dragLeftBottom:
    case MouseState::dragRightTop: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

QtRegionPointerFeedback::QtRegionPointerFeedback(QWidget& cursorView, QWidget& toolTipView,
                                                 std::filesystem::path imageFolder)
    : cursorView_(&cursorView), toolTipView_(&toolTipView), imageFolder_(std::move(imageFolder)) {}

void QtRegionPointerFeedback::cursorForMouseState(MouseState state) {
  if (!cursorView_) return;
  const auto image = CursorImageFor(state);
  if (!image) {
    cursorView_->setCursor(Qt::ArrowCursor);
    return;
  }
  // For dragTop this gives "icon_top.png" in the image folder. The file is looked up on each call.
  const auto path = imageFolder_ / (std::string(image->name) + ".png");
  const QPixmap pixmap(QString::fromStdString(path.string()));
  if (pixmap.isNull())
    cursorView_->setCursor(fallbackShape(state));
  else
    cursorView_->setCursor(QCursor(pixmap, image->hotSpotX, image->hotSpotY));
}

void QtRegionPointerFeedback::setToolTip(const std::string& text) {
  if (toolTipView_) toolTipView_->setToolTip(QString::fromStdString(text));
}

void QtRegionPointerFeedback::removeToolTips() {
  if (!toolTipView_) return;
  toolTipView_->setToolTip(QString());
  // Clearing the text only prevents later tips; one already on screen has to be hidden separately.
  QToolTip::hideText();
}
