#include "Controller/Main/MainWindowController.h"

#include <QMainWindow>

#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"

void MainWindowController::windowDidLoad() {
  if (auto screen = screen_.frame()) window_.setGeometry(WindowGeometry::centred(window_.geometry(), *screen));
  window_.setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = window_.palette();
  palette.setColor(QPalette::Window, ResourceTable::color(QStringLiteral("clearColor"), Qt::transparent));
  window_.setPalette(palette);
  window_.setStyleSheet(QStringLiteral("QMainWindow > QWidget#qt_centralwidget, QMainWindow > QWidget { border-radius: %1px; }")
                            .arg(kCornerRadius));
}
