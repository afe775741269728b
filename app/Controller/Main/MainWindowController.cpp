/*
 * Gives the main window its place, transparent background, menu style and rounded shape.
 * windowDidLoad() does this once and then installs the object as the window's event filter. From
 * there each resize leads through eventFilter() to roundCorners(), which cuts the shape again.
 */
#include "Controller/Main/MainWindowController.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainterPath>
#include <QRegion>

#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"

const char* const MainWindowController::kMenuBarStyle =
    "QMenuBar { background-color: #262626; color: #e8e8e8; }"
    "QMenuBar::item { background: transparent; padding: 4px 10px; }"
    "QMenuBar::item:selected, QMenuBar::item:pressed { background-color: #3b3b3b; }"
    "QMenu { background-color: #2c2c2c; color: #e8e8e8; border: 1px solid #4b4b4b; }"
    "QMenu::item:selected { background-color: #2896f5; color: #ffffff; }"
    "QMenu::item:disabled { color: #7a7a7a; }"
    "QMenu::separator { height: 1px; background: #4b4b4b; margin: 4px 6px; }";

MainWindowController::MainWindowController(QMainWindow& window, const MainScreen& screen)
    : window_(window), screen_(screen) {}

void MainWindowController::windowDidLoad() {
  // Without a screen the window keeps the geometry it has.
  if (auto screen = screen_.frame()) window_.setGeometry(WindowGeometry::centred(window_.geometry(), *screen));
  QPalette palette = window_.palette();
  palette.setColor(QPalette::Window, ResourceTable::color(QStringLiteral("clearColor"), Qt::transparent));
  window_.setPalette(palette);
  window_.setAttribute(Qt::WA_TranslucentBackground);
  // The cast gives null when there is no menu widget or it is not a QMenuBar, and the styling is
  // then skipped.
  if (auto* menu = qobject_cast<QMenuBar*>(window_.menuWidget())) menu->setStyleSheet(kMenuBarStyle);
  window_.installEventFilter(this);
  roundCorners();
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize) roundCorners();
  // False lets the event go on, so the window still handles its own resize.
  return false;
}

void MainWindowController::roundCorners() {
  QPainterPath path;
  path.addRoundedRect(QRectF(window_.rect()), kCornerRadius, kCornerRadius);
  // A mask has fixed pixels and does not scale with the window, hence the rebuild for each new
  // size.
  window_.setMask(QRegion(path.toFillPolygon().toPolygon()));
}
