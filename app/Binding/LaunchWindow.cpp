/*
 * Puts the launch screen into the top-level window as a frameless panel without a menu bar, and
 * brings the bar back at hand-over.
 */
#include "Binding/LaunchWindow.h"

#include "Controller/Main/CustomWindow.h"

namespace {

void SetMenuBarShown(QMainWindow& window, bool shown) {
  if (QWidget* menu = window.menuWidget()) menu->setVisible(shown);
}

}  // namespace

LaunchWindow::LaunchWindow(CustomWindow& window, const MainScreen& screen, LaunchViewController::Dependencies launch)
    : window_(window), controller_(window, screen) {
  auto makeMain = std::move(launch.makeMainController);
  // Wraps the given factory. A missing factory or a slot without a view leaves the menu bar
  // hidden.
  launch.makeMainController = [&window, makeMain]() -> MainControllerSlot {
    MainControllerSlot slot = makeMain ? makeMain() : MainControllerSlot{};
    if (slot.view) SetMenuBarShown(window, true);
    return slot;
  };
  launch_ = new LaunchViewController(std::move(launch), &window);
  window.setCentralWidget(launch_);
  window.setWindowFlag(Qt::FramelessWindowHint, true);
  SetMenuBarShown(window, false);
  window.resize(launch_->size());
  controller_.windowDidLoad();
}

void LaunchWindow::start() {
  window_.show();
  // The pointer is null once the screen has deleted itself.
  if (launch_) launch_->viewDidLoad();
}
