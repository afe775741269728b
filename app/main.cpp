#include <QApplication>

#include "Manager/SetupSettings.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvalle");
  // Until the launch screen loads them itself.
  setupSettings();
  // Without a window there is nothing to wait for.
  if (QApplication::topLevelWidgets().isEmpty()) return 0;
  application.exec();
  return 0;
}
