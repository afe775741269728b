// tarrowin-assistant: relays composed frames from the studio to the camera clients.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "RelayServer.h"
#include "log/SyslogSink.h"
#include "ipc/RelaySocket.h"
#include "ipc/RelaySocketPath.h"

namespace {

void Usage() { std::fprintf(stderr, "usage: tarrowin-assistant [--socket PATH]\n"); }

}  // namespace

int main(int argc, char** argv) {
  std::string socketPath;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
      socketPath = argv[++i];
    } else {
      Usage();
      return 2;
    }
  }

  SyslogSink log("tarrowin-assistant");
  auto fail = [&log](const std::string& why) {
    log.Write(SystemLogSink::Priority::kError, "[Tarrowin]: cannot start: " + why);
    std::fprintf(stderr, "tarrowin-assistant: %s\n", why.c_str());
    return 1;
  };

  // Termination requests are taken by one thread, so the loop can end cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  SocketResult listening = TakeActivatedSocket(std::getenv("LISTEN_PID"), std::getenv("LISTEN_FDS"));
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  if (!listening.error.empty()) return fail(listening.error);

  std::string boundPath;
  ino_t boundInode = 0;
  if (!listening.fd) {
    RelaySocketLocation location = DefaultRelaySocketLocation();
    if (!socketPath.empty()) {
      location.path = socketPath;
      const auto slash = socketPath.find_last_of('/');
      location.folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : socketPath.substr(0, slash));
    }
    const std::string folderError = SecureSocketFolder(location.folder, ::geteuid());
    if (!folderError.empty()) return fail(folderError);
    listening = ListenOnRelayPath(location.path);
    if (!listening.fd) return fail(listening.error);
    boundPath = location.path;
    struct stat st {};
    if (::lstat(boundPath.c_str(), &st) == 0) boundInode = st.st_ino;
  }

  RelayServer server(std::move(listening.fd), log, ::geteuid());
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });

  const bool ran = server.run();
  // The stopper may still be waiting (the loop ended by itself) or inside stop(): wake it and
  // wait, so the server outlives it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!boundPath.empty()) {
    struct stat st {};
    if (::lstat(boundPath.c_str(), &st) == 0 && st.st_ino == boundInode) ::unlink(boundPath.c_str());
  }
  return ran ? 0 : fail("the relay loop could not start");
}
