#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>

#include "RelayHarness.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Kind = RelayCameraClient::Event::Kind;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

template <typename Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds timeout = 10000ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);  // waiting on another process, not on a timer
  }
  return true;
}

// Studio and camera meet through the daemon; frames reach the camera.
void ExpectServes(const std::string& path) {
  TestStudio studio(path);
  auto camera = Camera(path);
  ASSERT_TRUE(studio.ok() && camera);
  auto frame = MarkedFrame(64, 64, 0x42);
  Kind kind = Kind::None;
  // The daemon orders peers among themselves, so the first frames may precede the subscription.
  for (int i = 0; i < 100 && kind != Kind::Frame; ++i) {
    ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
    kind = camera->next(50ms).kind;
  }
  EXPECT_EQ(kind, Kind::Frame);
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(RelayDaemon, BindsItsPathServesAndRefusesASecondInstance) {
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string path = folder.path().string() + "/relay.sock";
  const pid_t daemon = Spawn({TARROWIN_ASSISTANT, "--socket", path});
  ASSERT_GT(daemon, 0);
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(path); }));
  ExpectServes(path);

  const pid_t second = Spawn({TARROWIN_ASSISTANT, "--socket", path});
  EXPECT_EQ(ExitCode(second), 1) << "another relay already serves the path";

  kill(daemon, SIGTERM);
  EXPECT_EQ(ExitCode(daemon), 0);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the daemon removes the socket it bound";
  EXPECT_EQ(ModeOf(folder.path()), 0755u) << "a folder the caller named is left as it stands";
}

// The daemon creates and changes no folder: a relative path binds in the current folder, a
// missing folder is an error, and without a runtime folder it says what to do.
TEST(RelayDaemon, ChangesNoFolderAndSaysWhatToDoWithoutARuntimeFolder) {
  TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0751), 0);
  const std::string errors = (folder.path() / "errors.txt").string();
  std::vector<std::string> withoutRuntime;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) withoutRuntime.emplace_back(*e);

  auto spawn = [&](std::vector<std::string> args, std::vector<std::string> env) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  };
  auto stop = [](pid_t daemon) {
    kill(daemon, SIGTERM);
    return ExitCode(daemon);
  };

  pid_t daemon = spawn({TARROWIN_ASSISTANT, "--socket", "relative.sock"}, withoutRuntime);
  const std::string relative = (folder.path() / "relative.sock").string();
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(relative); }));
  ExpectServes(relative);
  EXPECT_EQ(stop(daemon), 0);
  EXPECT_EQ(ModeOf(folder.path()), 0751u) << "the current folder is left as it stands";

  EXPECT_EQ(ExitCode(spawn({TARROWIN_ASSISTANT, "--socket", "missing/relay.sock"}, withoutRuntime)), 1);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
  EXPECT_NE(TempFolder::Read(errors).find("cannot bind"), std::string::npos) << TempFolder::Read(errors);

  EXPECT_EQ(ExitCode(spawn({TARROWIN_ASSISTANT}, withoutRuntime)), 1);
  EXPECT_NE(TempFolder::Read(errors).find("set XDG_RUNTIME_DIR"), std::string::npos) << TempFolder::Read(errors);

  std::vector<std::string> withRuntime = withoutRuntime;
  withRuntime.push_back("XDG_RUNTIME_DIR=" + folder.path().string());
  daemon = spawn({TARROWIN_ASSISTANT}, withRuntime);
  const std::string standard = (folder.path() / "com.tarrowin.Studio.assistant").string();
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(standard); }));
  ExpectServes(standard);
  EXPECT_EQ(stop(daemon), 0);
  EXPECT_EQ(ModeOf(folder.path()), 0751u) << "the runtime folder is the session's";
}

TEST(RelayDaemon, TakesTheSocketTheServiceManagerHandsOver) {
  TempFolder folder;
  const std::string path = folder.path().string() + "/relay.sock";
  SocketResult listening = ListenOnRelayPath(path);
  ASSERT_TRUE(listening.fd);
  const pid_t daemon = fork();
  ASSERT_GE(daemon, 0);
  if (daemon == 0) {
    if (listening.fd.get() == 3) fcntl(3, F_SETFD, 0);  // dup2 onto itself keeps close-on-exec
    else dup2(listening.fd.get(), 3);
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    setenv("LISTEN_FDS", "1", 1);
    execl(TARROWIN_ASSISTANT, TARROWIN_ASSISTANT, static_cast<char*>(nullptr));
    _exit(127);
  }
  listening.fd.reset();
  ExpectServes(path);
  kill(daemon, SIGTERM);
  EXPECT_EQ(ExitCode(daemon), 0);
  EXPECT_TRUE(std::filesystem::exists(path)) << "a handed-over socket belongs to the service manager";
}

TEST(RelayDaemon, RefusesConnectionsBeyondItsDescriptorsAndRecovers) {
  TempFolder folder;
  const std::string path = folder.path().string() + "/relay.sock";
  const pid_t daemon = fork();
  ASSERT_GE(daemon, 0);
  if (daemon == 0) {
    rlimit limit{40, 40};
    setrlimit(RLIMIT_NOFILE, &limit);
    execl(TARROWIN_ASSISTANT, TARROWIN_ASSISTANT, "--socket", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(path); }));
  ExpectServes(path);  // the socket exists once bound; wait until the loop really serves
  // Silent peers hold one descriptor each in the daemon; the rest wait in its backlog unless
  // the daemon takes and closes them.
  std::vector<std::unique_ptr<RelayConnection>> crowd;
  for (int i = 0; i < 60; ++i) {
    std::string error;
    if (auto peer = RelayConnection::Open(path, error)) crowd.push_back(std::move(peer));
  }
  EXPECT_TRUE(Eventually([&] {
    for (auto& peer : crowd) {
      pollfd p{peer->relaySocket(), POLLRDHUP, 0};
      if (::poll(&p, 1, 0) == 1) return true;
    }
    return false;
  })) << "beyond its descriptors the daemon closes new connections";
  crowd.clear();
  ExpectServes(path);
  kill(daemon, SIGTERM);
  EXPECT_EQ(ExitCode(daemon), 0);
}

// Runs a program found on PATH with its output discarded; its exit status, -1 when it could not
// be started.
int RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? ExitCode(pid) : -1;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The installed units, under a name of the test's own and on a path of its own: the user's
// service manager listens, and the first connection starts the relay.
TEST(RelayDaemon, StartsOnDemandThroughTheUserSocketUnit) {
  if (RunQuietly({"systemctl", "--user", "show-environment"}) != 0)
    GTEST_SKIP() << "no user systemd answers here (systemctl --user show-environment failed): the socket unit "
                    "is not started";
  TempFolder folder;
  const std::string name = "corvalle-relay-test-" + std::to_string(::getpid());
  const std::string path = folder.path().string() + "/relay.sock";
  const std::string units = std::string(CORVALLE_SOURCE_DIR) + "/relay/systemd/";
  const auto socketUnit = folder.Write(name + ".socket", Replaced(TempFolder::Read(units + "tarrowin-assistant.socket"),
                                                                  "%t/com.tarrowin.Studio.assistant", path));
  const auto serviceUnit = folder.Write(
      name + ".service",
      Replaced(Replaced(TempFolder::Read(units + "tarrowin-assistant.service.in"), "@CORVALLE_RELAY_EXECUTABLE@",
                        TARROWIN_ASSISTANT),
               "tarrowin-assistant.socket", name + ".socket"));
  ASSERT_EQ(RunQuietly({"systemctl", "--user", "link", socketUnit.string(), serviceUnit.string()}), 0);
  struct Cleanup {
    std::string name;
    ~Cleanup() {
      RunQuietly({"systemctl", "--user", "stop", name + ".socket", name + ".service"});
      RunQuietly({"systemctl", "--user", "disable", name + ".socket", name + ".service"});
    }
  } cleanup{name};

  ASSERT_EQ(RunQuietly({"systemctl", "--user", "start", name + ".socket"}), 0);
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(path); }));
  ExpectServes(path);
  EXPECT_EQ(RunQuietly({"systemctl", "--user", "is-active", "--quiet", name + ".service"}), 0)
      << "the first connection started the relay";
}

TEST(CameraClientProgram, WritesTheFramesItReceivesAsStills) {
  RunningRelay relay;
  TempFolder out;
  const pid_t client = Spawn({TARROWIN_CAMERA_CLIENT, "--socket", relay.path(), "--stills", out.path(), "--frames", "3",
                              "--size", "1280x720"});
  ASSERT_GT(client, 0);
  TestStudio studio(relay.path());
  ASSERT_TRUE(relay.log().waitFor("-[TarrowinAssistant subscribeStreaming]"));
  // The client's size request reaches the studio.
  const Received request = studio.next(5000ms);
  ASSERT_EQ(request.status, ReceiveStatus::Message);
  EXPECT_EQ(request.message.width, 1280);
  ASSERT_TRUE(relay.idle());

  auto frame = PixelBuffer::Create(PixelFormat::BGRA, 64, 48, PixelBacking::Memfd);
  for (auto& b : frame->mutablePlane(0)) b = 0x80;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_EQ(ExitCode(client), 0);
  int stills = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.path()))
    stills += entry.path().extension() == ".png" && std::filesystem::file_size(entry.path()) > 0;
  EXPECT_EQ(stills, 3);
}

}  // namespace
