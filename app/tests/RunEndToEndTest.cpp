// The programs as `make run` starts them: the relay on a temporary socket, a camera-role client
// keeping stills of what it receives, and corvalle on the simulated camera without a display.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One child process; waited for (or killed and waited for) when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const fs::path& log) {
    std::vector<char*> argv, envp;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void terminate() const { kill(pid_, SIGTERM); }
  // The exit status, or -1 when it did not exit normally within `limit`.
  int wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exited_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(20ms);
    }
    return exited_ ? status_ : -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("PPid:", 0) == 0) {
        if (std::stoi(line.substr(5)) == parent) children.push_back(std::stoi(name));
        break;
      }
    }
  }
  return children;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RunEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvalle-run-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char* folder : {"home", "config", "cache", "state", "out", "stills"}) fs::create_directories(root / folder);
    socket = (root / "relay.sock").string();
    environment = {"HOME=" + (root / "home").string(),
                   "XDG_CONFIG_HOME=" + (root / "config").string(),
                   "XDG_CACHE_HOME=" + (root / "cache").string(),
                   "XDG_STATE_HOME=" + (root / "state").string(),
                   "XDG_RUNTIME_DIR=" + root.string(),
                   "QT_QPA_PLATFORM=offscreen",
                   "CORVALLE_SAMPLE_DIR=" CORVALLE_SAMPLE_DIR};
    // The sanitizer presets pass their options on to the programs.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "PATH"}) {
      if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  std::string socket;
  std::vector<std::string> environment;
};

TEST_F(RunEndToEndTest, FramesReachTheCameraClientWhileEveryDisplayModeIsShownAndNothingStaysBehind) {
  constexpr int kStills = 20;
  {
    Child relay({CORVALLE_RELAY, "--socket", socket}, environment, root / "relay.log");
    ASSERT_TRUE(relay.started());
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(fs::exists(socket)) << ReadAll(root / "relay.log");

    Child client({CORVALLE_CAMERA_CLIENT, "--socket", socket, "--stills", (root / "stills").string(), "--frames",
                  std::to_string(kStills)},
                 environment, root / "client.log");
    // A second camera that records until the relay goes, so the stream (and the compact window
    // it brings) lasts the whole walk, as in `make run`.
    Child recorder({CORVALLE_CAMERA_CLIENT, "--socket", socket, "--video", (root / "camera.avi").string()},
                   environment, root / "recorder.log");
    Child app({CORVALLE_APP, "--simulated-camera", "--relay-socket", socket, "--output", (root / "out").string(),
               "--mode-seconds", "0.5"},
              environment, root / "corvalle.log");
    ASSERT_TRUE(client.started() && recorder.started() && app.started());

    EXPECT_EQ(app.wait(240s), 0) << ReadAll(root / "corvalle.log");
    EXPECT_EQ(client.wait(30s), 0) << ReadAll(root / "client.log");
    relay.terminate();
    EXPECT_EQ(relay.wait(30s), 0) << ReadAll(root / "relay.log");
    EXPECT_EQ(recorder.wait(30s), 0) << ReadAll(root / "recorder.log");
  }
  EXPECT_TRUE(ChildrenOf(getpid()).empty());
  EXPECT_FALSE(fs::exists(socket)) << "the relay removes the socket it bound";

  const std::string log = ReadAll(root / "corvalle.log");
  EXPECT_NE(log.find("frame rates over"), std::string::npos) << log;

  // Every display mode was set and photographed, in the compact strip the stream brings (the
  // 4992 x 1248 preview at 128 points high beside the 40-point board column).
  for (const char* mode : {"compose", "focus", "grid", "presentation", "speaker", "singleSpeaker", "topDown",
                           "twoGroup", "panorama", "bodyFit", "audioFit"}) {
    const fs::path shot = root / "out" / (std::string("main-window-") + mode + ".png");
    const cv::Mat picture = cv::imread(shot.string());
    EXPECT_FALSE(picture.empty()) << shot;
    EXPECT_EQ(picture.size(), cv::Size(512 + 40, 128)) << shot;
  }
  // Two modes that lay the same people out differently give different pictures.
  const cv::Mat grid = cv::imread((root / "out" / "main-window-grid.png").string());
  const cv::Mat panorama = cv::imread((root / "out" / "main-window-panorama.png").string());
  ASSERT_FALSE(grid.empty() || panorama.empty());
  ASSERT_EQ(grid.size(), panorama.size());
  EXPECT_GT(cv::norm(grid, panorama, cv::NORM_L1) / static_cast<double>(grid.total()), 5.0);

  // The camera-role client received the composed picture: 1280 x 720 with the people's regions
  // drawn (not the black of a picture with no region).
  int stills = 0;
  for (const auto& entry : fs::directory_iterator(root / "stills")) {
    const cv::Mat still = cv::imread(entry.path().string());
    ASSERT_FALSE(still.empty()) << entry.path();
    EXPECT_EQ(still.cols, 1280);
    EXPECT_EQ(still.rows, 720);
    cv::Mat grey;
    cv::extractChannel(still, grey, 1);
    EXPECT_GT(cv::countNonZero(grey > 16), static_cast<int>(grey.total() / 4)) << entry.path();
    ++stills;
  }
  EXPECT_EQ(stills, kStills);

  // Quitting saved the settings.
  EXPECT_TRUE(fs::exists(root / "config" / "Corvalle" / "json" / "Custom config.json"));
}

}  // namespace
