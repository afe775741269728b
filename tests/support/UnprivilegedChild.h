#pragma once

// Runs the current test again in a child process as an unprivileged user with 1,024
// descriptors, for behaviour that depends on limits root does not meet (the kernel lets root
// keep any number of descriptors in flight, for example). Use at the top of a test:
//
//   if (!InUnprivilegedChild()) return RunInUnprivilegedChild(62001);
//
// As root the child takes the given uid and gid (any unused number will do: each test takes
// its own, so tests that fill a user's limits never meet). As another user it keeps its user and
// only lowers its limit. The child is a copy of the test program in a folder every user can
// read, started fresh (no threads carried over a fork), running just this test; its output
// joins the parent's. The parent passes or fails with it, and skips with the reason when no
// such child can be made.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

inline constexpr const char* kUnprivilegedChildVariable = "CORVALLE_UNPRIVILEGED_CHILD";
inline constexpr rlim_t kUnprivilegedDescriptorLimit = 1024;
// The child's exit status when it could not become the unprivileged user.
inline constexpr int kUnprivilegedSetupFailed = 77;

inline bool InUnprivilegedChild() { return std::getenv(kUnprivilegedChildVariable) != nullptr; }

// A sanitizer's options may name a suppressions file the child's user cannot read (a checkout
// in a private home): the child gets a readable copy in `folder` instead.
inline std::string WithReadableSuppressions(const std::string& entry, const std::string& folder, int index) {
  const auto equals = entry.find('=');
  if (equals == std::string::npos || equals < 8 || entry.compare(equals - 8, 8, "_OPTIONS") != 0) return entry;
  const std::string key = "suppressions=";
  const auto at = entry.find(key, equals);
  if (at == std::string::npos) return entry;
  const auto start = at + key.size();
  const auto end = entry.find(':', start);
  const std::string file = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::string copy = folder + "/suppressions-" + std::to_string(index);
  std::error_code error;
  std::filesystem::copy_file(file, copy, error);
  if (error) return entry;
  ::chmod(copy.c_str(), 0644);
  return entry.substr(0, start) + copy + (end == std::string::npos ? "" : entry.substr(end));
}

inline void RunInUnprivilegedChild(uid_t uidWhenRoot) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();

  std::string folder = (std::filesystem::temp_directory_path() / "corvalle-child-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) GTEST_SKIP() << "no temporary folder for the unprivileged child";
  const std::string program = folder + "/test-program";
  std::error_code error;
  std::filesystem::copy_file("/proc/self/exe", program, error);
  ::chmod(folder.c_str(), 0755);
  ::chmod(program.c_str(), 0755);
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } cleanup{folder};
  if (error) GTEST_SKIP() << "cannot copy the test program for the unprivileged child: " << error.message();

  // Everything the child needs is made before the fork: after it only system calls run.
  const std::string filter = "--gtest_filter=" + name;
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e)
    environment.push_back(WithReadableSuppressions(*e, folder, static_cast<int>(environment.size())));
  environment.push_back(std::string(kUnprivilegedChildVariable) + "=1");
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  const bool asRoot = ::geteuid() == 0;

  const pid_t child = ::fork();
  if (child < 0) GTEST_SKIP() << "cannot fork the unprivileged child";
  if (child == 0) {
    const rlimit limit{kUnprivilegedDescriptorLimit, kUnprivilegedDescriptorLimit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(kUnprivilegedSetupFailed);
    if (asRoot && (::setgroups(0, nullptr) != 0 || ::setresgid(uidWhenRoot, uidWhenRoot, uidWhenRoot) != 0 ||
                   ::setresuid(uidWhenRoot, uidWhenRoot, uidWhenRoot) != 0))
      ::_exit(kUnprivilegedSetupFailed);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kUnprivilegedSetupFailed);
  }
  // Generous: the child runs one test; a hung one is ended so the parent reports it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // waiting on another process
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the unprivileged child did not finish in time";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kUnprivilegedSetupFailed)
    GTEST_SKIP() << "cannot run as an unprivileged user with " << kUnprivilegedDescriptorLimit
                 << " descriptors here (setrlimit, setresuid or exec of a copy in " << folder << " refused)";
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged child failed (its output is above)";
}
