/*
 * Asks the kernel who holds the other end of a Unix socket; a failed lookup never counts as a
 * match.
 */
#include "ipc/PeerCredentials.h"

#include <sys/socket.h>

std::optional<uid_t> PeerUid(int socket) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
    return std::nullopt;
  return cred.uid;
}

bool PeerIsUser(int socket, uid_t expected) {
  const auto uid = PeerUid(socket);
  return uid.has_value() && *uid == expected;
}
