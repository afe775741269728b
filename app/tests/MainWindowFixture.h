#pragma once

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "Manager/MachManager.h"
#include "SettingsFixture.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"

inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << " x " << s.height(); }

// The camera fixture (a real camera manager, its virtual time and manual queues) plus an
// offscreen QApplication and the fakes of the main window's other neighbours.
class MainWindowFixture : public CameraFixture {
 protected:
  static void SetUpTestSuite() {
    if (!QApplication::instance()) {
      // One offscreen screen of 1440 x 900; the command line wins over QT_QPA_PLATFORM.
      static const std::string config = writeScreenConfig();
      static std::string platform = "offscreen:configfile=" + config;
      static int argc = 3;
      static char name[] = "app_main_window_test";
      static char option[] = "-platform";
      static char* argv[] = {name, option, platform.data(), nullptr};
      new QApplication(argc, argv);  // lives to the end of the program
    }
  }

  static std::string writeScreenConfig() {
    const auto path = std::filesystem::temp_directory_path() /
                      ("corvalle-offscreen-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1440, "height": 900,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(std::filesystem::temp_directory_path() /
                                  ("corvalle-offscreen-" + std::to_string(::getpid()) + ".json"),
                              ignored);
    });
    return path.string();
  }

  static void saveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
    EXPECT_TRUE(widget->grab().save(QStringLiteral(CORVALLE_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
  }

  // A few texts of the English table, so the screenshots read like the program.
  static std::string english(std::string_view key) {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"version_text", "Version"},          {"skip_name", "Skip"},
        {"start_name", "Start"},              {"update_no_ask_name", "Don't ask again"},
        {"ap_display_name", "Corvalle"},      {"copyright_text", "Copyright © 2026 Corvalle. All rights reserved."}};
    auto found = table.find(key);
    return found == table.end() ? std::string(key) : found->second;
  }

  void advance(std::chrono::milliseconds step) { scheduler.advance(step); }

  MachManager::Options relayOptions() {
    MachManager::Options options;
    options.socketPath = (folder.path() / "relay.sock").string();
    options.mainQueue = &mainQueue;
    options.clock = &scheduler.clock();
    return options;
  }

  // Camera searches started and not yet run: each waits on the global queue, which the window
  // tests leave alone, so the manager's state stays what the test sets.
  std::size_t searches() const { return global.Pending(); }
  // The connection state the windows read, set without a connection.
  void SetConnected(bool connected) {
    camera.connectMode->setValue(connected ? ConnectMode::connected : ConnectMode::searching);
  }

  ManualMainQueue& mainQueue = *main;
  CameraManager& camera = *Make();
  // The relay client over a socket no relay listens on; the test tells it the stream state.
  MachManager mach{relayOptions()};
};
