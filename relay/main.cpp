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
    std::string path = socketPath;
    if (path.empty()) {
      const RelaySocketLocation location = DefaultRelaySocketLocation();
      if (!location.error.empty()) return fail(location.error);
      const std::string folderError = CheckSocketFolder(location.folder, ::geteuid());
      if (!folderError.empty()) return fail(folderError);
      path = location.path;
    }
    // A folder named with --socket is the caller's choice and is used as it stands.
    listening = ListenOnRelayPath(path);
    if (!listening.fd) return fail(listening.error);
    boundPath = path;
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
