/*
 * Moves one relay record per sendmsg or recvmsg call, with a descriptor as SCM_RIGHTS control data
 * where the message type carries one. Sending encodes into a stack buffer and attaches the
 * message's descriptor; receiving collects the descriptors before it judges the bytes, then hands
 * Decode the bytes and the descriptor count together. Both use MSG_DONTWAIT, so waiting happens
 * only in poll, and a successful wait is followed by one more attempt. No state is kept between
 * calls.
 */
#include "ipc/RelayTransport.h"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Room for more than the single descriptor a record may carry, so that a few extra ones still
// arrive, are counted and get closed.
constexpr std::size_t kMaxReceivedFds = 8;

// Also true when poll reports an error or hang-up: the caller's next socket call then finds out
// which. Callers pass positive timeouts only, since poll takes a negative one as no limit.
bool WaitFor(int socket, short events, std::chrono::milliseconds timeout) {
  pollfd p{socket, events, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

}  // namespace

SendStatus SendRelayMessage(int socket, const RelayMessage& message, std::chrono::milliseconds wait) {
  std::array<std::uint8_t, relay_wire::kMaxMessageSize> bytes{};
  const std::size_t size = relay_wire::Encode(message, bytes);
  if (size == 0) return SendStatus::Failed;
  const bool withFd = RelayMessageCarriesFd(message.type);
  if (withFd && !message.fd.valid()) return SendStatus::Failed;

  iovec iov{bytes.data(), size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  if (withFd) {
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    // The length covers the header and the int without the padding after it, while msg_controllen
    // includes that padding: 20 and 24 bytes on 64-bit Linux.
    c->cmsg_len = CMSG_LEN(sizeof(int));
    const int fd = message.fd.get();
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  for (;;) {
    const ssize_t n = ::sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(size)) return SendStatus::Sent;
    if (n >= 0) return SendStatus::Failed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (wait.count() > 0 && WaitFor(socket, POLLOUT, wait)) {
        // One wait per call: with zero here, a queue that is full again ends in WouldBlock.
        wait = std::chrono::milliseconds{0};
        continue;
      }
      return SendStatus::WouldBlock;
    }
    if (errno == ETOOMANYREFS) return SendStatus::TooManyInFlight;
    if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) return SendStatus::Closed;
    return SendStatus::Failed;
  }
}

Received ReceiveRelayMessage(int socket) {
  Received out;
  // One byte more than the largest message, so an oversized record shows as truncated.
  std::array<std::uint8_t, relay_wire::kMaxMessageSize + 1> bytes{};
  iovec iov{bytes.data(), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * kMaxReceivedFds)> control{};
  msg.msg_control = control.data();
  msg.msg_controllen = control.size();

  ssize_t n;
  do {
    n = ::recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) out.status = ReceiveStatus::WouldBlock;
    else if (errno == ECONNRESET || errno == EPIPE) out.status = ReceiveStatus::Closed;
    else out.status = ReceiveStatus::Failed;
    return out;
  }

  // Take every descriptor first, so each one is closed on every path below.
  std::array<UniqueFd, kMaxReceivedFds> fds;
  std::size_t fdCount = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The kernel may pack several descriptors into one header. On 64-bit Linux CMSG_LEN(0) is 16,
    // so a cmsg_len of 20 means one and 24 means two.
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count && fdCount < fds.size(); ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      fds[fdCount++].reset(fd);
    }
  }
  // Zero bytes alone mean end of stream; zero bytes with a descriptor are a record and go on to
  // Decode.
  if (n == 0 && fdCount == 0) {
    out.status = ReceiveStatus::Closed;
    return out;
  }
  auto malformed = [&out](WireError error) {
    out.status = ReceiveStatus::Malformed;
    out.error = error;
    return std::move(out);
  };
  if (msg.msg_flags & MSG_CTRUNC) return malformed(WireError::TruncatedControl);
  if (msg.msg_flags & MSG_TRUNC) return malformed(WireError::Oversized);

  auto decoded = relay_wire::Decode({bytes.data(), static_cast<std::size_t>(n)}, fdCount);
  if (decoded.error != WireError::None) return malformed(decoded.error);
  out.status = ReceiveStatus::Message;
  out.message = std::move(decoded.message);
  if (fdCount != 0) out.message.fd = std::move(fds.front());
  return out;
}

Received ReceiveRelayMessage(int socket, std::chrono::milliseconds timeout) {
  Received first = ReceiveRelayMessage(socket);
  if (first.status != ReceiveStatus::WouldBlock || timeout.count() <= 0) return first;
  if (!WaitFor(socket, POLLIN, timeout)) return first;
  return ReceiveRelayMessage(socket);
}
