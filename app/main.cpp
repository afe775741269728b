#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Binding/LaunchWindow.h"
#include "Binding/MainWindowAssembly.h"
#include "Binding/ProgramAssembly.h"
#include "Controller/LaunchViewController.h"
#include "Controller/Main/CustomWindow.h"
#include "Manager/CameraManager.h"
#include "Simulation/DisplayModeTour.h"
#include "Simulation/LaunchOptions.h"
#include "Simulation/SimulatedCameraRig.h"
#include "dispatch/Scheduler.h"

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

double CpuSecondsOfProcess() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Frame counts at one moment, for the rates printed at the end of an unattended run.
struct RateMark {
  std::chrono::steady_clock::time_point at;
  std::uint64_t captured = 0, processed = 0, composed = 0, relayed = 0, busy = 0;
  double cpuSeconds = 0;
};

// The offscreen platform's screen for a run without a display: large enough for the full window
// (its own default screen is 800 x 600). Written to a file of this process, read at start-up.
// Empty when no file can be written (the platform's own screen then serves); a TMPDIR that names
// a missing folder gives way to /tmp.
std::filesystem::path WriteOffscreenScreen() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  const auto path = folder / ("corvalle-screen-" + std::to_string(::getpid()) + ".json");
  std::ofstream out(path);
  out << R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
      << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  out.close();
  if (!out) {
    std::filesystem::remove(path, error);
    return {};
  }
  return path;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool unattendedByDisplay = !HasDisplay();
  // Without a display the window is drawn offscreen, so the run can still photograph it.
  std::filesystem::path offscreenScreen;
  if (unattendedByDisplay && !std::getenv("QT_QPA_PLATFORM")) {
    offscreenScreen = WriteOffscreenScreen();
    const std::string platform =
        offscreenScreen.empty() ? "offscreen" : "offscreen:configfile=" + offscreenScreen.string();
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  }
  QApplication application(argc, argv);
  if (!offscreenScreen.empty()) {
    std::error_code ignored;
    std::filesystem::remove(offscreenScreen, ignored);
  }
  QApplication::setApplicationName("Corvalle");

  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());
  std::string error;
  auto parsed = LaunchOptions::parse(arguments, error);
  if (!parsed) {
    std::fprintf(stderr, "corvalle: %s\n%s", error.c_str(), LaunchOptions::usage());
    return 2;
  }
  LaunchOptions options = *parsed;
  const bool unattended = options.unattended || unattendedByDisplay;

  ProgramAssembly::Options programOptions;
  programOptions.launch = options;
  auto program = ProgramAssembly::create(std::move(programOptions), error);
  if (!program) {
    std::fprintf(stderr, "corvalle: %s\n", error.c_str());
    return 1;
  }
  CameraManager& camera = program->camera();
  CustomWindow& window = program->window();
  Scheduler& scheduler = program->scheduler();
  SimulatedCameraRig* rig = program->rig();
  auto mainWindow = [&program] { return program->mainWindow(); };

  std::uint64_t processed = 0;
  std::int64_t peopleShown = 0, peopleSeen = 0;  // pictures in the output, people in the preview
  std::function<void()> firstPicture;  // the unattended run starts its walk here
  struct RunCounters {};
  camera.addRoiObserver(RunCounters{}, [&](const auto& output, const auto& outlines) {
    ++processed;
    // The preview's outlines carry the people's regions (ids from 0); the panorama's own pair has -1.
    peopleSeen = std::count_if(outlines.begin(), outlines.end(), [](const auto& pair) { return pair.roi_id() >= 0; });
    // The output picture's own pairs (not thumbnails); a region cut at the seam may carry no id.
    peopleShown = std::count_if(output.begin(), output.end(), [](const auto& pair) { return !pair.isThumbnail(); });
    if (firstPicture && peopleSeen > 0 && mainWindow() && mainWindow()->framesOffered() > 0) {
      std::exchange(firstPicture, nullptr)();
    }
  });
  auto framesOffered = [&mainWindow] { return mainWindow() ? mainWindow()->framesOffered() : 0; };
  auto framesSent = [&mainWindow] { return mainWindow() ? mainWindow()->framesSent() : 0; };
  auto framesBusy = [&mainWindow] { return mainWindow() ? mainWindow()->framesBusy() : 0; };

  if (!unattended) {
    program->start();
    application.exec();
    program->shutdown();
    return 0;
  }

  // Unattended: once the camera is connected, every display mode is shown and photographed.
  RateMark first, last;
  auto mark = [&] {
    return RateMark{std::chrono::steady_clock::now(), rig ? rig->framesDelivered() : 0, processed,
                    framesOffered(), framesSent(), framesBusy(), CpuSecondsOfProcess()};
  };
  const auto outputDir = options.outputDir.empty() ? std::filesystem::current_path() : options.outputDir;
  // A mode has settled when enough of its pictures reached the relay, and the grid when it has a
  // cell for everyone it can hold.
  std::uint64_t sentWhenShown = 0;
  const std::int64_t gridMost = program->config().gridModeMaxCount;
  auto settled = [&](Display mode) {
    if (options.modeFrames == 0) return true;
    if (framesSent() - sentWhenShown < static_cast<std::uint64_t>(options.modeFrames)) return false;
    if (mode != Display::grid) return true;
    const std::int64_t wanted = gridMost > 0 ? std::min(gridMost, peopleSeen) : peopleSeen;
    return wanted > 0 && peopleShown >= wanted;
  };
  const std::chrono::seconds settleBound(20);
  DisplayModeTour tour(
      scheduler, std::chrono::microseconds(static_cast<std::int64_t>(options.modeSeconds * 1e6)),
      DisplayModeTour::Steps{
          // As the window's mode menu does: the manager's own binding applies the mode.
          [&](Display mode) {
            camera.displayMode->setValue(mode);
            sentWhenShown = framesSent();
          },
          [&window, &outputDir](Display, const std::string& name) {
            const auto file = outputDir / ("main-window-" + name + ".png");
            if (!window.grab().save(QString::fromStdString(file.string()))) {
              std::fprintf(stderr, "corvalle: cannot write %s\n", file.c_str());
            }
          },
          [&] {
            last = mark();
            // As the user would end it: closing the main window saves the settings and quits.
            window.close();
          },
          settled,
          [&](Display mode) {
            std::fprintf(stderr, "corvalle: the %s mode did not settle in time (%llu pictures sent, %lld of %lld people shown)\n",
                         DisplayModeTour::nameOf(mode).c_str(),
                         static_cast<unsigned long long>(framesSent() - sentWhenShown),
                         static_cast<long long>(peopleShown), static_cast<long long>(peopleSeen));
          }},
      settleBound);
  std::error_code made;
  std::filesystem::create_directories(outputDir, made);
  // The walk starts with the first output picture after the people have regions, or 5 s after
  // the camera connected and the main window came when nobody gets one (an empty room).
  bool tourStarted = false;
  auto startTour = [&] {
    if (std::exchange(tourStarted, true)) return;
    first = mark();
    tour.start();
  };
  Timer emptyRoom;
  firstPicture = startTour;
  auto armEmptyRoom = [&] {
    if (tourStarted || emptyRoom.isActive() || !mainWindow()) return;
    if (camera.connectMode->value() != ConnectMode::connected) return;
    emptyRoom = scheduler.scheduleAfter(std::chrono::seconds(5), [&] {
      firstPicture = nullptr;
      startTour();
    });
  };
  program->onMainWindowShown(armEmptyRoom);
  camera.connectMode->addValueChanged([&](ConnectMode) { armEmptyRoom(); });
  // Nobody is there to leave a tutorial: the main window follows the launch screen.
  Timer skipTutorial = scheduler.scheduleAfter(LaunchViewController::kLaunchDelay + std::chrono::seconds(1), [&] {
    if (auto* launch = program->launch().launch(); launch && !mainWindow()) launch->onClickSkip();
  });
  // A camera that never connects must not keep the run alive.
  const double perMode = options.modeSeconds + (options.modeFrames > 0 ? settleBound.count() : 0);
  const double limit = 30.0 + perMode * static_cast<double>(DisplayModeTour::allModes().size());
  Timer watchdog = scheduler.scheduleAfter(std::chrono::microseconds(static_cast<std::int64_t>(limit * 1e6)), [] {
    std::fprintf(stderr, "corvalle: the unattended run did not finish in time\n");
    QApplication::exit(1);
  });
  program->start();
  const int status = application.exec();
  watchdog.cancel();
  if (rig) rig->stop();
  const double seconds = std::chrono::duration<double>(last.at - first.at).count();
  if (status == 0 && seconds > 0) {
    std::printf("frame rates over %.1f s: capture %.1f fps, vision service %.1f fps, relay %.1f fps; "
                "process CPU %.2f cores (composed %.1f fps, %llu pictures found the relay busy)\n",
                seconds, static_cast<double>(last.captured - first.captured) / seconds,
                static_cast<double>(last.processed - first.processed) / seconds,
                static_cast<double>(last.relayed - first.relayed) / seconds,
                (last.cpuSeconds - first.cpuSeconds) / seconds,
                static_cast<double>(last.composed - first.composed) / seconds,
                static_cast<unsigned long long>(last.busy - first.busy));
    std::fflush(stdout);
  }
  program->shutdown();
  return status;
}
