#include <QApplication>
#include <QMenuBar>

#include <algorithm>
#include <chrono>

#include "APIService/TarrowinAPIManager.h"
#include "AppDelegate.h"
#include "MainMenu.h"
#include "Manager/AppEnvironment.h"
#include "Manager/AppServices.h"
#include "Manager/CameraIdentity.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "Manager/SetupSettings.h"
#include "desktop/QtDesktop.h"
#include "dispatch/SteadyClock.h"

namespace {

// How long the usage report sent at quit may hold the exit back.
constexpr std::chrono::milliseconds kQuitGrace{2000};

bool AnyWindowShown() {
  const auto windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) { return window->isVisible(); });
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvalle");
  // Until the launch screen loads them itself.
  setupSettings();

  AppEnvironment& environment = AppEnvironment::shared();
  QtDesktop desktop;
  SteadyClock clock;
  AppServices services{environment.app(),      environment.system(),     environment.userDefaults(),
                       ConfigManager::shared(), LanguageManager::shared(), LogManager::shared(),
                       CameraIdentity::shared(), TarrowinAPIManager::shared(), desktop, clock};
  AppDelegate delegate(services);
  // The main window takes the menu bar when it exists.
  std::unique_ptr<QMenuBar> menuBar = makeMainMenu(delegate, desktop);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
  delegate.applicationDidFinishLaunching();

  // Without a window there is nothing to wait for, and no session to report.
  if (AnyWindowShown()) {
    application.exec();
    TarrowinAPIManager::releaseShared(kQuitGrace);
  } else {
    TarrowinAPIManager::releaseShared(std::chrono::milliseconds{0});
  }
  return 0;
}
