/*
 * Wires the uninstaller together and runs its event loop. The window gets the script run and the
 * quit as callbacks, so neither has to be known to it.
 */
#include <QApplication>
#include <iostream>

#include "AppDelegate.h"
#include "BundleInfo.h"
#include "EventLoopDelayedQueue.h"
#include "MainViewController.h"
#include "UninstallScriptRunner.h"
#include "auth/PkexecRunner.h"
#include "auth/PosixFileStatusReader.h"

using namespace Corvalle_Uninstaller;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  AppDelegate delegate;
  const BundleInfo bundle = BundleInfo::main();

  // Declared ahead of the window because its callback refers to scripts, which is made from
  // runners and files; locals are destroyed in reverse order, so the window goes first.
  PosixFileStatusReader files;
  PkexecRunnerFactory runners;
  UninstallScriptRunner scripts(runners, files, bundle.resourceFolder(), std::cout);
  EventLoopDelayedQueue queue;

  MainViewController window(
      bundle, [&scripts](bool deleteAll) { return scripts.runUninstallScript(deleteAll); }, queue,
      [] { QApplication::quit(); });
  window.setWindowTitle(bundle.productName().trimmed() + " Uninstaller");
  window.setFixedSize(560, 380);
  window.show();
  delegate.applicationDidFinishLaunching();

  const int status = application.exec();
  delegate.applicationWillTerminate();
  return status;
}
