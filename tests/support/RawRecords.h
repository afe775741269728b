#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// Sends `bytes` as one record with `fds` beside it (SCM_RIGHTS), bypassing any codec: for
// tests that hand a peer damaged records or more descriptors than it expects. Answers whether
// the whole record went; errno says why not.
inline bool SendWithDescriptors(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds,
                                int flags = MSG_NOSIGNAL) {
  iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  std::vector<char> control(CMSG_SPACE(sizeof(int) * (fds.empty() ? 1 : fds.size())));
  if (!fds.empty()) {
    msg.msg_control = control.data();
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  }
  return ::sendmsg(socket, &msg, flags) == static_cast<ssize_t>(bytes.size());
}
