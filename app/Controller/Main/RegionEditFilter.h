#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "RegionCommands.h"
#include "RegionContextMenu.h"
#include "RegionEditor.h"

class QMenu;
class QKeyEvent;

// The Qt side of region editing: turns mouse, leave and key events of the widgets it is installed
// on (the control view, and any widget over it that takes mouse events) into the editor's calls,
// and shows the context menu. Positions are mapped into the content view, which must be the
// watched widget or one of its ancestors. Makes the watched widgets track the pointer.
//
// Qt keeps the mouse grab while a button is held, so a release outside the control view ends the
// gesture as leaving the view does; a leave during a drag arrives only after the release.
// Main thread only.
class RegionEditFilter final : public QObject {
 public:
  struct Parts {
    RegionEditor& editor;
    RegionContextMenu& contextMenu;
    RegionCommands& commands;
    LocalizedString localizedString;
  };

  RegionEditFilter(QWidget& contentView, Parts parts, QObject* parent = nullptr);

  // Installs the filter and turns on pointer tracking.
  void watch(QWidget& widget);

  // For the main window's keyPressEvent: true when the key was one of the editing keys.
  bool handleKeyPress(const QKeyEvent& event);

  // The menu of a right click at a content-view point, built but not shown; null when none opens.
  std::unique_ptr<QMenu> menuAt(QPointF contentPoint, QWidget* parent);
  // The last menu shown by a right click, while it is open.
  QMenu* shownMenu() const { return shownMenu_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EditPoint contentPoint(QWidget& widget, QPointF local) const;
  std::unique_ptr<QMenu> makeMenu(const RegionMenu& model, QWidget* parent);

  QPointer<QWidget> contentView_;
  Parts parts_;
  EditPoint lastPoint_;
  QPointer<QMenu> shownMenu_;
};

// Qt key codes to editing keys.
EditKey EditKeyFromQt(int key);
