/*
 * Translates Qt events of the watched widgets into calls on the editor, and a right press into a
 * popup menu whose items run the commands. Mouse positions are mapped to content-view coordinates
 * first, and the last one is kept for events that bring none. A left press, its drags and its
 * release form one gesture, whose state lives in the editor. Returning true from the filter keeps
 * the event from the widget itself.
 */
#include "RegionEditFilter.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QString>

EditKey EditKeyFromQt(int key) {
  switch (key) {
    case Qt::Key_Up: return EditKey::up;
    case Qt::Key_Down: return EditKey::down;
    case Qt::Key_Left: return EditKey::left;
    case Qt::Key_Right: return EditKey::right;
    case Qt::Key_Delete: return EditKey::forwardDelete;
    default: return EditKey::other;
  }
}

RegionEditFilter::RegionEditFilter(QWidget& contentView, Parts parts, QObject* parent)
    : QObject(parent), contentView_(&contentView), parts_(std::move(parts)) {}

// Without mouse tracking Qt sends moves only while a button is down, so hover cursors and tool
// tips would not update.
void RegionEditFilter::watch(QWidget& widget) {
  widget.setMouseTracking(true);
  widget.installEventFilter(this);
}

EditPoint RegionEditFilter::contentPoint(QWidget& widget, QPointF local) const {
  if (!contentView_ || &widget == contentView_) return {local.x(), local.y()};
  const QPointF mapped = widget.mapTo(contentView_.data(), local);
  return {mapped.x(), mapped.y()};
}

// The editor gets unlisted keys too, as other; while a rectangle is held, such a key resends it
// unchanged. The result only tells the caller whether the key was consumed.
bool RegionEditFilter::handleKeyPress(const QKeyEvent& event) {
  const EditKey key = EditKeyFromQt(event.key());
  parts_.editor.handleKeyDown(key);
  return key != EditKey::other;
}

// Not a mere query: the lookup changes the selection and the remembered region even if the menu is
// never shown.
std::unique_ptr<QMenu> RegionEditFilter::menuAt(QPointF contentPointF, QWidget* parent) {
  const auto model = parts_.contextMenu.rightMouseDown({contentPointF.x(), contentPointF.y()});
  if (!model) return nullptr;
  return makeMenu(*model, parent);
}

std::unique_ptr<QMenu> RegionEditFilter::makeMenu(const RegionMenu& model, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(QString::fromStdString(model.title), parent);
  menu->setObjectName(QString::fromStdString(model.title));
  RegionCommands& commands = parts_.commands;
  for (const RegionMenuItem& item : model.items) {
    QAction* action = menu->addAction(QString::fromStdString(parts_.localizedString(item.titleKey)));
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    action->setEnabled(item.enabled);
    // Each Kind needs a case below; one without would leave this null, and triggering its item
    // would call through a null member pointer.
    void (RegionCommands::*command)() = nullptr;
    switch (item.kind) {
      case RegionMenuItem::Kind::tracking: command = &RegionCommands::menuTrack; break;
      case RegionMenuItem::Kind::pin: command = &RegionCommands::menuPin; break;
      case RegionMenuItem::Kind::remove: command = &RegionCommands::menuDelete; break;
      case RegionMenuItem::Kind::detect: command = &RegionCommands::menuDetectBody; break;
      case RegionMenuItem::Kind::detectOnce: command = &RegionCommands::menuDetectOnce; break;
      case RegionMenuItem::Kind::autoTracking: command = &RegionCommands::menuAutoTrack; break;
      case RegionMenuItem::Kind::clearAll: command = &RegionCommands::menuCleanAll; break;
    }
    // The commands object is captured by reference and must outlive the menu. With the menu as
    // context, the connection ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu.get(), [&commands, command] { (commands.*command)(); });
  }
  return menu;
}

bool RegionEditFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  switch (event->type()) {
    // Qt sends a double click in place of the second press, so a left one must start a gesture as
    // well.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = static_cast<const QMouseEvent&>(*event);
      lastPoint_ = contentPoint(*widget, mouse.position());
      if (mouse.button() == Qt::LeftButton) {
        parts_.editor.mouseDown(lastPoint_);
        return true;
      }
      if (mouse.button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress) {
        auto menu = menuAt({lastPoint_.x, lastPoint_.y}, widget);
        // Consumed even without a menu, so the widget does not act on the click itself.
        if (!menu) return true;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup returns at once, so the menu has to outlive this function. shownMenu_ is a
        // QPointer and turns null when the menu deletes itself.
        menu->popup(mouse.globalPosition().toPoint());
        shownMenu_ = menu.release();  // the parent widget owns it; it deletes itself on close
        return true;
      }
      return false;
    }
    case QEvent::MouseMove: {
      const auto& mouse = static_cast<const QMouseEvent&>(*event);
      lastPoint_ = contentPoint(*widget, mouse.position());
      // Handled here, so that a watched parent does not see the same move again.
      if (mouse.buttons() & Qt::LeftButton) {
        parts_.editor.mouseDragged(lastPoint_);
        return true;
      }
      if (mouse.buttons() == Qt::NoButton) {
        parts_.editor.mouseMoved(lastPoint_);
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      const auto& mouse = static_cast<const QMouseEvent&>(*event);
      if (mouse.button() != Qt::LeftButton) return false;
      lastPoint_ = contentPoint(*widget, mouse.position());
      // A release outside ends the gesture only if one began inside; a press outside the control
      // view sets no startLocation.
      if (parts_.editor.isInControlView(lastPoint_))
        parts_.editor.mouseUp(lastPoint_);
      else if (parts_.editor.fields().startLocation)
        parts_.editor.mouseExited(lastPoint_);
      return true;
    }
    case QEvent::Leave:
      // A leave event carries no position, so the last mouse point stands in for it.
      parts_.editor.mouseExited(lastPoint_);
      return false;
    case QEvent::KeyPress: return handleKeyPress(static_cast<const QKeyEvent&>(*event));
    default: return false;
  }
}
