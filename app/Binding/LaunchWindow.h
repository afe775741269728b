#pragma once

#include <QPointer>

#include "Controller/LaunchViewController.h"
#include "Controller/Main/MainWindowController.h"

class CustomWindow;
class MainScreen;

// The program's top-level window at start: the launch screen, frameless, centred and with round
// corners, its menu bar hidden until the main window takes the launch screen's place (the launch
// screen's own hand-over gives the window its title bar and frame).
//
// Main thread. The window and the screen outlive this object; the launch screen belongs to the
// window and deletes itself when it hands over.
class LaunchWindow {
 public:
  LaunchWindow(CustomWindow& window, const MainScreen& screen, LaunchViewController::Dependencies launch);

  // Shows the window and runs the launch screen's load: the camera search and the launch timer.
  void start();
  // Null once the main window has taken its place.
  LaunchViewController* launch() const { return launch_.data(); }

 private:
  CustomWindow& window_;
  MainWindowController controller_;
  QPointer<LaunchViewController> launch_;
};
