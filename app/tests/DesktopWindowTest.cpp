// The program's window under a real X server (Xvfb) and a real window manager, as a Linux desktop
// user meets it: the manager's maximise of the compact strip, and a double-click on the strip's
// title, bring the full window back. One X server for the test program, one window manager per
// test; skips, saying why, where no X server or window manager can start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "AssembledWindowFixture.h"
#include "Controller/Main/WindowGeometry.h"
#include "PixelCount.h"

extern char** environ;

namespace {

using namespace assembled_window;
namespace fs = std::filesystem;

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// A child process with the test program's environment and its output thrown away; ended by its
// id and waited for when it goes, and killed by the system if this program dies first (a crashed
// test must leave no X server or window manager behind).
class Process {
 public:
  // Descriptors opened without close-on-exec (a pipe) stay open in the child.
  explicit Process(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec in a program with threads.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execve(argv[0], argv.data(), environ);
      _exit(127);
    }
  }
  ~Process() { stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return true;
  }
  // The exit status once ended within `limit`, else nullopt (still running).
  std::optional<int> wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running()) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitStatus_;
  }
  void stop() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (!wait(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      wait(std::chrono::seconds(5));
    }
  }

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

// Runs a desktop tool to its end; its exit status, -1 when it could not run or took too long.
int RunToEnd(const std::vector<std::string>& arguments) {
  const auto program = FindProgram(arguments.front());
  if (!program) return -1;
  std::vector<std::string> argv = arguments;
  argv.front() = *program;
  Process tool(argv);
  if (!tool.started()) return -1;
  return tool.wait(std::chrono::seconds(10)).value_or(-1);
}

// The test program's X server: Xvfb on a display number it picks itself, 1920 x 1080 like the
// fixture's screen. Left running until the program ends.
class XServer {
 public:
  static XServer& shared() {
    static XServer server;
    return server;
  }
  const std::string& display() const { return display_; }
  const std::string& failure() const { return failure_; }

 private:
  XServer() {
    const auto xvfb = FindProgram("Xvfb");
    if (!xvfb) {
      failure_ = "Xvfb is not installed (scripts/setup installs it)";
      return;
    }
    int ready[2];
    if (pipe(ready) != 0) {
      failure_ = "no pipe for Xvfb's display number";
      return;
    }
    server_ = std::make_unique<Process>(std::vector<std::string>{*xvfb, "-displayfd", std::to_string(ready[1]),
                                                                 "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                                                 "-noreset"});
    close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (server_->started() && poll(&wait, 1, 10000) > 0) {
      char c = 0;
      if (read(ready[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(ready[0]);
    if (number.empty() || !server_->running()) {
      failure_ = "Xvfb did not start an X server here";
      server_.reset();
      return;
    }
    display_ = ":" + number;
  }

  std::unique_ptr<Process> server_;
  std::string display_;
  std::string failure_;
};

// The window manager of the running test, replaced by the next test's.
std::unique_ptr<Process>& WindowManager() {
  static std::unique_ptr<Process> manager;
  return manager;
}

class DesktopWindowTest : public AssembledWindowTest, public testing::WithParamInterface<const char*> {
 protected:
  // The X server and the application on it, once for the program; offscreen when there is no
  // X server, so the fixture can still be built before the test skips.
  static void SetUpTestSuite() {
    if (QCoreApplication::instance()) return;
    static int argc = 3;
    static char name[] = "app_desktop_window_test";
    static char option[] = "-platform";
    static std::string platform = "offscreen";
    XServer& server = XServer::shared();
    if (server.failure().empty()) {
      setenv("DISPLAY", server.display().c_str(), 1);
      platform = "xcb";
    }
    static char* argv[] = {name, option, platform.data(), nullptr};
    new QApplication(argc, argv);  // lives to the end of the program
  }

  DesktopWindowTest() : AssembledWindowTest(StartWindowManager(GetParam())) {}
  ~DesktopWindowTest() override { RunAll(); }

  // Starts the named window manager in place of the last one, before the window is made; the
  // reason to skip, if any, goes to `skipReason`.
  static Hosting StartWindowManager(const char* name) {
    skipReason.clear();
    WindowManager().reset();
    if (!XServer::shared().failure().empty()) {
      skipReason = "no X server: " + XServer::shared().failure();
      return {.topLevel = true};
    }
    const auto program = FindProgram(name);
    if (!program) {
      skipReason = std::string(name) + " is not installed (scripts/setup installs it)";
      return {.topLevel = true};
    }
    WindowManager() = std::make_unique<Process>(std::vector<std::string>{*program});
    // Ready once it names itself on the root window.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RunToEnd({"wmctrl", "-m"}) != 0) {
      if (!WindowManager()->running() || std::chrono::steady_clock::now() > until) {
        skipReason = std::string(name) + " did not start on the X server";
        WindowManager().reset();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {.topLevel = true};
  }

  // Qt's events (the X server's answers) and the queues until `condition` holds, for at most 10 s.
  template <class Condition>
  bool WaitFor(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      RunAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The window manager has framed the window and the X screen shows its title bar and the
  // board column at its right edge (the preview may still be black).
  bool Shown() const {
    const QRect frame = top->frameGeometry(), client = top->geometry();
    if (frame.top() >= client.top()) return false;
    auto lit = [](const QRect& area) {
      const QImage image = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                        area.height()).toImage();
      const int shown = CountPixels(image, image.rect(), [](const QColor& c) { return qGray(c.rgb()) > 40; });
      return shown > image.width() * image.height() / 2;
    };
    return lit(QRect(client.left(), frame.top(), client.width(), client.top() - frame.top())) &&
           lit(QRect(client.right() - 30, client.top(), 30, client.height()));
  }
  MainController& controller() { return static_cast<MainController&>(window()); }
  void SaveDesktop(const std::string& step) {
    QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
    const QString file = QString::fromStdString(std::string(CORVALLE_SCREENSHOT_DIR "/") + GetParam() + "-" + step + ".png");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << file.toStdString();
  }

  static inline std::string skipReason;
};

TEST_P(DesktopWindowTest, MaximiseAndATitleDoubleClickOfTheCompactStripBringTheFullWindowBack) {
  if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  manager->connectCamera();
  Settle(2500ms);
  ASSERT_EQ(manager->connectMode->value(), ConnectMode::connected);
  ASSERT_TRUE(WaitFor([&] { return top->isVisible() && Shown(); })) << GetParam() << " frames and shows the window";
  SaveDesktop("full");

  struct Way {
    const char* name;
    std::function<void()> ask;
  };
  const Way ways[] = {
      {"maximise",
       [&] {
         // What a task bar or the title bar's button sends: the manager decides.
         ASSERT_EQ(RunToEnd({"wmctrl", "-i", "-r", std::to_string(top->windowHandle()->winId()), "-b",
                             "add,maximized_vert,maximized_horz"}),
                   0);
       }},
      {"title-double-click",
       [&] {
         const QRect frame = top->frameGeometry();
         const int x = top->geometry().center().x();
         const int y = (frame.top() + top->geometry().top()) / 2;
         ASSERT_EQ(RunToEnd({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}), 0);
         ASSERT_EQ(RunToEnd({"xdotool", "click", "--repeat", "2", "--delay", "120", "1"}), 0);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const QSize full = WindowGeometry::savedFullSize(defaults);
    assembly->enterSimpleMode();
    Settle();
    ASSERT_TRUE(WaitFor([&] { return controller().isSimpleMode && top->geometry().height() == 128 && Shown(); }))
        << "the compact strip, framed by the manager";
    SaveDesktop(std::string("compact-before-") + way.name);

    way.ask();
    ASSERT_TRUE(WaitFor([&] { return !controller().isSimpleMode; })) << "the manager's " << way.name << " reaches zoom";
    // The manager's own maximised frame must not stay: the full window's frame does.
    EXPECT_TRUE(WaitFor([&] { return top->geometry().size() == full && !top->isMaximized() && Shown(); }))
        << top->geometry().width() << " x " << top->geometry().height() << ", maximised " << top->isMaximized();
    EXPECT_EQ(windowLevel(*top), WindowLevel::normal);
    EXPECT_FALSE(WindowPart("scrollView")->isHidden());
    SaveDesktop(std::string("full-after-") + way.name);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopWindowTest, testing::Values("openbox", "icewm"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
