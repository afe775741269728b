/*
 * Creates, adopts, connects and inspects the Unix sockets the relay and its clients talk over. A
 * listening socket comes either from TakeActivatedSocket or from ListenOnRelayPath, and both
 * return it non-blocking. Failures travel as text in SocketResult, with the descriptor left empty.
 */
#include "ipc/RelaySocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kActivatedFd = 3;  // SD_LISTEN_FDS_START
constexpr int kBacklog = 64;

bool FillAddress(const std::string& path, sockaddr_un& address) {
  // An empty path would bind or reach an abstract address: never meant here.
  address = {};
  address.sun_family = AF_UNIX;
  // The size must stay below that of sun_path to leave room for the terminating null, which the
  // copy includes.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

SocketResult Fail(std::string error) { return {UniqueFd{}, std::move(error)}; }

// Reads errno at the time of the call, so it must run before another system call can overwrite it.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

SocketResult ListenOnRelayPath(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return Fail("socket path too long or empty: " + path);

  // A relay that still answers owns the path.
  {
    UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!probe) return Fail(Errno("socket"));
    if (::connect(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return Fail("another relay already serves " + path);
    // connect is refused both for a socket file nobody listens on and for an ordinary file, so
    // lstat tells them apart before the unlink. It does not follow links, so a link is refused
    // too.
    if (errno == ECONNREFUSED) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode))
        return Fail(path + " exists and is not a socket");
      ::unlink(path.c_str());
    } else if (errno != ENOENT) {
      return Fail(Errno("cannot probe " + path));
    }
  }

  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return Fail(Errno("socket"));
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return Fail(Errno("cannot bind " + path));
  // The folder is private already; the socket itself is the owner's only as well.
  ::chmod(path.c_str(), 0600);
  // Clients cannot connect until this call, which is why it comes after the chmod.
  if (::listen(fd.get(), kBacklog) != 0) return Fail(Errno("cannot listen on " + path));
  return {std::move(fd), {}};
}

// An empty error with an empty fd means nothing was handed over; an error text means something
// was, but it is unusable.
SocketResult TakeActivatedSocket(const char* listenPid, const char* listenFds) {
  if (listenPid == nullptr || listenFds == nullptr) return {};
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(listenPid, &end, 10);
  // Only a whole number passes: "12x" stops at the x, and empty text leaves end at the start.
  // Comparing with getpid ignores variables inherited from a parent that were meant for it.
  if (errno != 0 || end == listenPid || *end != '\0' || pid != static_cast<long>(::getpid())) return {};
  errno = 0;
  const long count = std::strtol(listenFds, &end, 10);
  // A count above 1 is accepted, but only descriptor 3 is used.
  if (errno != 0 || end == listenFds || *end != '\0' || count < 1) return {};

  int type = 0;
  int listening = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(kActivatedFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
    return Fail("handed-over descriptor is not a SOCK_SEQPACKET socket");
  length = sizeof listening;
  if (::getsockopt(kActivatedFd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
    return Fail("handed-over socket is not listening");
  ::fcntl(kActivatedFd, F_SETFD, FD_CLOEXEC);
  const int flags = ::fcntl(kActivatedFd, F_GETFL);
  ::fcntl(kActivatedFd, F_SETFL, flags | O_NONBLOCK);
  // Ownership starts only here, so the refusals above leave descriptor 3 open.
  return {UniqueFd(kActivatedFd), {}};
}

SocketResult ConnectToRelay(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return Fail("socket path too long or empty: " + path);
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) return Fail(Errno("socket"));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return Fail(Errno("cannot connect to " + path));
  return {std::move(fd), {}};
}

std::pair<UniqueFd, UniqueFd> MakeEndpointPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return {};
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Asks the kernel for domain, type, listening state and both addresses in turn; any failed query
// counts as a no.
bool IsAnonymousEndpoint(int fd) {
  if (fd < 0) return false;
  int value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &length) != 0 || value != AF_UNIX) return false;
  length = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &length) != 0 || value != SOCK_SEQPACKET) return false;
  length = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) != 0 || value != 0) return false;
  // An unnamed socket's address is the family alone; getpeername fails unless connected.
  constexpr socklen_t kUnnamed = sizeof(sa_family_t);
  sockaddr_un address{};
  length = sizeof address;
  // A path or abstract name would make the length exceed the family field's, so equality proves
  // there is no name.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || length != kUnnamed) return false;
  length = sizeof address;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && length == kUnnamed;
}
