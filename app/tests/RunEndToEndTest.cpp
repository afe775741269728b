// The programs as `make run` starts them: the relay on a temporary socket, a camera-role client
// recording what it receives, and corvalle on the simulated camera without a display.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ObjectDetector/Imp/FaceDetector.h"
#include "SampleSupport.h"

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

// A web service on 127.0.0.1 that answers every request with a failed status (the program's
// answers to those are its own affair) and keeps "METHOD target body" of each, so the run stays
// off the network and the test sees what the program sent.
class LocalWebService {
 public:
  LocalWebService() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalWebService() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      answer(connection);
      close(connection);
    }
  }
  void answer(int connection) {
    std::string text;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos, bodyLength = 0;
    for (;;) {
      pollfd ready{connection, POLLIN, 0};
      if (poll(&ready, 1, 2000) <= 0) return;
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      text.append(buffer, static_cast<std::size_t>(got));
      if (headerEnd == std::string::npos && (headerEnd = text.find("\r\n\r\n")) != std::string::npos) {
        std::string lower = text.substr(0, headerEnd);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (const auto at = lower.find("content-length:"); at != std::string::npos) {
          bodyLength = std::stoul(lower.substr(at + 15));
        }
      }
      if (headerEnd != std::string::npos && text.size() >= headerEnd + 4 + bodyLength) break;
    }
    const std::string line = text.substr(0, text.find("\r\n"));
    const std::string method = line.substr(0, line.find(' '));
    const std::string target = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(method + " " + target + " " + text.substr(headerEnd + 4));
    }
    const std::string body = R"({"message": "not here"})";
    const std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int kOutputWidth = 1280, kOutputHeight = 720;
// Each display mode stays until this many of its pictures reached the relay (no frame counts
// within a fixed time: a loaded machine only takes longer).
constexpr int kModeFrames = 8;
constexpr int kPanoramaWidth = 4992, kPanoramaHeight = 1248;
constexpr int kStripHeight = kOutputWidth * kPanoramaHeight / kPanoramaWidth;  // 320

// The sample clip scaled to the width of the output picture (as the centred panorama shows it),
// with the people's face boxes of each of its frames.
struct SampleTruth {
  std::vector<cv::Mat> strips;
  std::map<int, std::vector<rect>> faces;
};

SampleTruth ReadSample() {
  SampleTruth sample;
  sample.faces = sample::ReadTruth(std::string(CORVALLE_SAMPLE_DIR) + "/panorama_truth.csv");
  cv::VideoCapture clip(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi", cv::CAP_FFMPEG);
  for (cv::Mat frame; clip.read(frame);) {
    cv::Mat strip;
    cv::resize(frame, strip, cv::Size(kOutputWidth, kStripHeight), 0, 0, cv::INTER_AREA);
    sample.strips.push_back(strip);
  }
  return sample;
}

// The rows of the panorama strip when `frame` is the centred panorama: the whole 4:1 panorama
// across the picture, black above and below.
std::optional<cv::Range> PanoramaStrip(const cv::Mat& frame) {
  cv::Mat grey;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  int top = -1, bottom = -1;
  for (int y = 0; y < grey.rows; ++y) {
    if (cv::mean(grey.row(y))[0] <= 12) continue;
    if (top < 0) top = y;
    bottom = y + 1;
  }
  if (top < 0 || std::abs(bottom - top - kStripHeight) > 2) return std::nullopt;
  return cv::Range(top, top + kStripHeight);
}

// Correlation of a person's head (1.5 face boxes, cut at the seam) between the picture's strip
// and the sample's: near 1 where the person is shown in place, near 0 over the bare wall.
double HeadCorrelation(const cv::Mat& strip, const cv::Mat& sampleStrip, const rect& face) {
  const double scale = static_cast<double>(kOutputWidth) / kPanoramaWidth;
  cv::Rect head(cvRound((face.x - face.width / 4) * scale), cvRound((face.y - face.height / 4) * scale),
                cvRound(face.width * 1.5 * scale), cvRound(face.height * 1.5 * scale));
  head &= cv::Rect(0, 0, strip.cols, strip.rows);
  if (head.width < 4 || head.height < 4) return 0;
  cv::Mat shown, truth, result;
  cv::cvtColor(strip(head), shown, cv::COLOR_BGR2GRAY);
  cv::cvtColor(sampleStrip(head), truth, cv::COLOR_BGR2GRAY);
  cv::matchTemplate(shown, truth, result, cv::TM_CCOEFF_NORMED);
  return result.at<float>(0, 0);
}

// The least head correlation over the people, for the sample frame the strip matches best.
double LeastHeadCorrelation(const cv::Mat& strip, const SampleTruth& sample) {
  double best = -1;
  for (std::size_t f = 0; f < sample.strips.size(); ++f) {
    const auto faces = sample.faces.find(static_cast<int>(f));
    if (faces == sample.faces.end()) continue;
    double least = 1;
    for (const rect& face : faces->second) least = std::min(least, HeadCorrelation(strip, sample.strips[f], face));
    best = std::max(best, least);
  }
  return best;
}

// Faces the engine's detector finds near the centre of each quarter of the picture (top left,
// top right, bottom left, bottom right), where the grid of four centres its people; one network
// pass a quarter.
std::array<int, 4> CentredFacesPerQuarter(FaceDetector& detector, const cv::Mat& frame) {
  std::array<int, 4> quarters{};
  const int w = frame.cols / 2, h = frame.rows / 2;
  for (int q = 0; q < 4; ++q) {
    std::vector<rect> faces;
    if (!detector.Do(faces, frame(cv::Rect((q % 2) * w, (q / 2) * h, w, h)).clone(), false)) continue;
    for (const rect& face : faces) {
      const float dx = std::abs(face.x + face.width / 2 - w / 2.0f) / w;
      const float dy = std::abs(face.y + face.height / 2 - h / 2.0f) / h;
      quarters[q] += dx < 0.25f && dy < 0.25f;
    }
  }
  return quarters;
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
                   "XDG_CONFIG_DIRS=" CORVALLE_INSTALLED_SETTINGS,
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

// Without a display the program writes its offscreen screen to the temporary folder first; a
// TMPDIR that names a missing folder must not stop it there (it goes on to read its arguments).
TEST_F(RunEndToEndTest, AMissingTemporaryFolderDoesNotStopTheStart) {
  std::vector<std::string> missingTmp = environment;
  std::erase_if(missingTmp, [](const std::string& e) { return e.rfind("QT_QPA_PLATFORM=", 0) == 0; });
  missingTmp.push_back("TMPDIR=" + (root / "no such folder").string());
  Child app({CORVALLE_APP, "--no-such-option"}, missingTmp, root / "corvalle.log");
  ASSERT_TRUE(app.started());
  EXPECT_EQ(app.wait(60s), 2) << ReadAll(root / "corvalle.log");
  EXPECT_NE(ReadAll(root / "corvalle.log").find("unknown argument \"--no-such-option\""), std::string::npos);
}

TEST_F(RunEndToEndTest, FramesReachTheCameraClientWhileEveryDisplayModeIsShownAndNothingStaysBehind) {
  const fs::path video = root / "camera.avi";
  LocalWebService webService;
  {
    Child relay({CORVALLE_RELAY, "--socket", socket}, environment, root / "relay.log");
    ASSERT_TRUE(relay.started());
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(fs::exists(socket)) << ReadAll(root / "relay.log");

    Child client({CORVALLE_CAMERA_CLIENT, "--socket", socket, "--video", video.string()}, environment,
                 root / "client.log");
    Child app({CORVALLE_APP, "--simulated-camera", "--relay-socket", socket, "--output", (root / "out").string(),
               "--mode-seconds", "0.5", "--mode-frames", std::to_string(kModeFrames), "--web-service",
               webService.address()},
              environment, root / "corvalle.log");
    ASSERT_TRUE(client.started() && app.started());

    EXPECT_EQ(app.wait(240s), 0) << ReadAll(root / "corvalle.log");
    // The client records until the relay goes.
    relay.terminate();
    EXPECT_EQ(relay.wait(30s), 0) << ReadAll(root / "relay.log");
    EXPECT_EQ(client.wait(30s), 0) << ReadAll(root / "client.log");
  }
  EXPECT_TRUE(ChildrenOf(getpid()).empty());
  EXPECT_FALSE(fs::exists(socket)) << "the relay removes the socket it bound";

  const std::string log = ReadAll(root / "corvalle.log");
  EXPECT_NE(log.find("frame rates over"), std::string::npos) << log;
  const auto unsettled = log.find("did not settle");
  EXPECT_EQ(unsettled, std::string::npos) << "every mode's pictures came, the grid's cells too: "
                                          << log.substr(unsettled == std::string::npos ? 0 : unsettled, 160);
  // No view was painted by two painters at once (the base-position panel fades as the camera
  // connects), and the build tree's installed settings hold every folder an install makes, so
  // no text lookup logs a missing one.
  EXPECT_EQ(log.find("QPainter::begin"), std::string::npos) << log;
  const fs::path logFolder = root / "state" / "Corvalle" / "log";
  ASSERT_TRUE(fs::is_directory(logFolder));
  for (const auto& day : fs::directory_iterator(logFolder)) {
    const std::string lines = ReadAll(day.path());
    EXPECT_EQ(lines.find("Error while enumerating"), std::string::npos) << day.path() << "\n" << lines.substr(0, 2000);
  }

  // Every display mode was set and photographed, in the compact strip the stream brings (the
  // 4992 x 1248 preview at 128 points high beside the 40-point board column).
  for (const char* mode : {"compose", "focus", "grid", "presentation", "speaker", "singleSpeaker", "topDown",
                           "twoGroup", "panorama", "bodyFit", "audioFit"}) {
    const fs::path shot = root / "out" / (std::string("main-window-") + mode + ".png");
    const cv::Mat picture = cv::imread(shot.string());
    EXPECT_FALSE(picture.empty()) << shot;
    EXPECT_EQ(picture.size(), cv::Size(512 + 40, 128)) << shot;
  }
  // The strip shows the camera's preview whatever the mode; that the modes changed shows in what
  // the camera-role client received (below).

  // The camera-role client received the output picture at 1280 x 720 throughout the walk.
  const std::string clientLog = ReadAll(root / "client.log");
  EXPECT_NE(clientLog.find("first frame 1280 x 720"), std::string::npos) << clientLog;
  EXPECT_EQ(clientLog.find("another size"), std::string::npos) << clientLog;
  cv::VideoCapture received(video.string(), cv::CAP_FFMPEG);
  ASSERT_TRUE(received.isOpened()) << clientLog;

  // What it received shows the sample's people where the layouts put them: the centred panorama
  // holds every person at their place in the room, and the grid gives four people a cell each
  // (the installed grid maximum), each face found by the engine's detector in its own quarter.
  const SampleTruth sample = ReadSample();
  ASSERT_FALSE(sample.strips.empty());
  FaceModelSettings onePass = FaceModelSettings::BlazeFaceDefaults(std::string(CORVALLE_DATA_DIR) + "/models");
  onePass.tile_size = 0;  // a quarter of the picture in one pass
  FaceDetector detector(onePass);
  ASSERT_TRUE(detector.Init(2, 0.6f));
  int frames = 0, panoramaFrames = 0, gridFrames = 0;
  for (cv::Mat frame; received.read(frame); ++frames) {
    ASSERT_EQ(frame.size(), cv::Size(kOutputWidth, kOutputHeight));
    if (const auto strip = PanoramaStrip(frame)) {
      ++panoramaFrames;
      EXPECT_GT(LeastHeadCorrelation(frame.rowRange(*strip), sample), 0.8) << "frame " << frames;
    } else if (gridFrames == 0 && frames % 2 == 0 && CentredFacesPerQuarter(detector, frame) == std::array<int, 4>{1, 1, 1, 1}) {
      ++gridFrames;
    }
  }
  EXPECT_GE(frames, kModeFrames * static_cast<int>(11)) << "each mode's pictures reached the camera";
  EXPECT_GT(panoramaFrames, 0);
  EXPECT_GT(gridFrames, 0) << "no picture of four people in a grid";

  // Quitting saved the settings and sent the usage report (action 0), to the service it was given.
  EXPECT_TRUE(fs::exists(root / "config" / "Corvalle" / "json" / "Custom config.json"));
  const auto requests = webService.requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
    return request.rfind("POST /1.5/version/check {", 0) == 0 && request.find("\"action\":0") != std::string::npos;
  })) << testing::PrintToString(requests);
}

}  // namespace
