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
#include "Controller/Main/MainWindowContent.h"
#include "Manager/MachManager.h"
#include "SettingsFixture.h"
#include "defaults/MemoryUserDefaults.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"

inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << " x " << s.height(); }

// Records what the window modes ask of the main controller, by name.
class RecordingContent : public MainWindowContent {
 public:
  std::vector<std::string> calls;
  bool editing = false;
  bool shutdownAnswer = true;
  int outputWidth = 0, outputHeight = 0;
  int boardWidth = -1;
  std::vector<int> keys;

  void setNotifyViewHidden(bool hidden) override { record("notifyHidden", hidden); }
  void setBasePositionViewHidden(bool hidden) override { record("baseHidden", hidden); }
  void setScrollViewHidden(bool hidden) override { record("scrollHidden", hidden); }
  void setPowerbyImageHidden(bool hidden) override { record("powerbyHidden", hidden); }
  void setSmallControlBoardViewHidden(bool hidden) override { record("smallBoardHidden", hidden); }
  void setControlBoardWidth(int width) override {
    boardWidth = width;
    calls.push_back("boardWidth " + std::to_string(width));
  }
  void setControlViewBottomNavigator(int offset) override { calls.push_back("bottom " + std::to_string(offset)); }
  void setSplitWindow(bool split) override { record("split", split); }
  bool isEditing() const override { return editing; }
  void onClickEditCancel() override {
    editing = false;
    calls.push_back("editCancel");
  }
  void layout() override { calls.push_back("layout"); }
  void showNavigator(bool show) override { record("showNavigator", show); }
  void showSimpleUI(bool simple) override { record("showSimpleUI", simple); }
  void scheduleFrameUpdate() override { calls.push_back("scheduleFrameUpdate"); }
  void updateNotificationBar() override { calls.push_back("updateNotificationBar"); }
  void updateControlViewAspect() override { calls.push_back("updateControlViewAspect"); }
  void updateNavigatorSize() override { calls.push_back("updateNavigatorSize"); }
  void updateFocusRect() override { calls.push_back("updateFocusRect"); }
  void updateBannerArea() override { calls.push_back("updateBannerArea"); }
  void placeBasePanel() override { calls.push_back("placeBasePanel"); }
  void fitConnectScreen() override { calls.push_back("fitConnectScreen"); }
  void setOutputSize(int width, int height) override {
    outputWidth = width;
    outputHeight = height;
  }
  void updateMetalViewModes() override { calls.push_back("updateMetalViewModes"); }
  bool shutdownApplication() override {
    calls.push_back("shutdownApplication");
    return shutdownAnswer;
  }
  void handleKeyDown(QKeyEvent* event) override { keys.push_back(event->key()); }

  bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

 private:
  void record(const std::string& name, bool value) { calls.push_back(name + (value ? " true" : " false")); }
};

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
  RecordingContent content;
  CameraManager& camera = *Make();
  // The relay client over a socket no relay listens on; the test tells it the stream state.
  MachManager mach{relayOptions()};
};
