#pragma once

#include <sys/types.h>

#include <optional>

// The user at the other end of a connected Unix socket, as the kernel recorded it when the
// connection was made (SO_PEERCRED); nothing when the socket cannot say.
std::optional<uid_t> PeerUid(int socket);

// Whether the peer is `expected`. A socket whose peer cannot be learnt is refused.
bool PeerIsUser(int socket, uid_t expected);
