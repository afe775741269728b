#include "Controller/Main/MainWindowController.h"

#include <QEvent>
#include <QMainWindow>
#include <QPainterPath>
#include <QRegion>

#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"

MainWindowController::MainWindowController(QMainWindow& window, const MainScreen& screen)
    : window_(window), screen_(screen) {}

void MainWindowController::windowDidLoad() {
  if (auto screen = screen_.frame()) window_.setGeometry(WindowGeometry::centred(window_.geometry(), *screen));
  QPalette palette = window_.palette();
  palette.setColor(QPalette::Window, ResourceTable::color(QStringLiteral("clearColor"), Qt::transparent));
  window_.setPalette(palette);
  window_.setAttribute(Qt::WA_TranslucentBackground);
  window_.installEventFilter(this);
  roundCorners();
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize) roundCorners();
  return false;
}

void MainWindowController::roundCorners() {
  QPainterPath path;
  path.addRoundedRect(QRectF(window_.rect()), kCornerRadius, kCornerRadius);
  window_.setMask(QRegion(path.toFillPolygon().toPolygon()));
}
