/*
 * Builds the menu bar and stores its actions in the delegate, which can then change them later.
 * Clicks on items made by Item run a member function of the delegate, while Quit goes straight to
 * the desktop. The bar owns its menus and they own their items, so the stored pointers are valid
 * only while the returned bar lives. The delegate and the desktop are captured by reference and
 * must outlive the bar.
 */
#include "MainMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "AppDelegate.h"
#include "desktop/Desktop.h"

namespace {

QAction* Item(QMenu* menu, const char* title, AppDelegate& delegate, void (AppDelegate::*action)()) {
  QAction* item = menu->addAction(QString::fromUtf8(title));
  // The item is also the connection's context object, so the connection ends with it. The member
  // pointer is captured by value because it is a parameter that is gone after the return.
  QObject::connect(item, &QAction::triggered, item, [&delegate, action] { (delegate.*action)(); });
  return item;
}

}  // namespace

std::unique_ptr<QMenuBar> makeMainMenu(AppDelegate& delegate, Desktop& desktop) {
  auto bar = std::make_unique<QMenuBar>();

  QMenu* application = bar->addMenu("Corvalle");
  delegate.menuTarrow = application->menuAction();
  delegate.menuAbout = Item(application, "About", delegate, &AppDelegate::onClickAbout);
  delegate.menuSetting = Item(application, "Settings", delegate, &AppDelegate::onClickBackDoor);
  application->addSeparator();
  // Added without Item, which accepts only member functions of the delegate.
  delegate.menuQuit = application->addAction("Quit");
  delegate.menuQuit->setShortcut(QKeySequence::Quit);
  QObject::connect(delegate.menuQuit, &QAction::triggered, delegate.menuQuit, [&desktop] { desktop.terminate(); });

  QMenu* edit = bar->addMenu("Edit");
  delegate.menuEdit = edit->menuAction();
  delegate.menuAutoDetect = Item(edit, "Auto detect", delegate, &AppDelegate::onClickEditAutoDetect);
  delegate.menuDetectOnce = Item(edit, "Detect once", delegate, &AppDelegate::onClickEditDetectOnce);
  delegate.menuAutoTrack = Item(edit, "Auto track", delegate, &AppDelegate::onClickEditAutoTrack);
  // The camera manager shows their on and off states.
  delegate.menuAutoDetect->setCheckable(true);
  // Qt flips the mark of a checkable item before it emits triggered, so a click handler runs with
  // the new mark already set.
  delegate.menuAutoTrack->setCheckable(true);
  edit->addSeparator();
  delegate.menuRemoveAll = Item(edit, "Remove all", delegate, &AppDelegate::onClickEditCleanAll);
  delegate.menuTrackAll = Item(edit, "Track all", delegate, &AppDelegate::onClickEditTrackAll);
  delegate.menuUntrackAll = Item(edit, "Untrack all", delegate, &AppDelegate::onClickEditUntrackAll);

  QMenu* help = bar->addMenu("Help");
  delegate.menuUpdate = Item(help, "Check for updates", delegate, &AppDelegate::onClickUpdate);
  delegate.menuReport = Item(help, "Report an issue", delegate, &AppDelegate::onClickIssueReport);
  delegate.menuManual = Item(help, "Manual", delegate, &AppDelegate::onClickManual);

  QMenu* maker = bar->addMenu("Tarrowin");
  delegate.menuTarrowin = maker->menuAction();
  delegate.menuWebsite = Item(maker, "Website", delegate, &AppDelegate::onClickWebsite);
  return bar;
}
