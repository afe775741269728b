#pragma once

#include <string>
#include <utility>

#include "ipc/UniqueFd.h"

// Opening the relay's named socket (SOCK_SEQPACKET, close-on-exec).
struct SocketResult {
  UniqueFd fd;
  std::string error;  // empty on success
};

// Binds and listens at `path` (non-blocking, mode 0600). Refuses when another process already
// accepts connections there; a stale socket file left by a dead relay is replaced. Anything at
// `path` that is not a socket is left alone and refused.
SocketResult ListenOnRelayPath(const std::string& path);

// The listening socket handed over by the service manager (LISTEN_PID is this process and
// LISTEN_FDS at least 1: descriptor 3), checked to be a listening SOCK_SEQPACKET socket; made
// non-blocking. Empty fd and an empty error when none was handed over. `listenPid` and
// `listenFds` are the environment's texts (may be null).
SocketResult TakeActivatedSocket(const char* listenPid, const char* listenFds);

// Connects to a relay at `path` (blocking socket; senders use non-blocking sends).
SocketResult ConnectToRelay(const std::string& path);

// A connected pair: `first` stays with the caller, `second` travels as an endpoint.
std::pair<UniqueFd, UniqueFd> MakeEndpointPair();

// Whether `fd` can be taken as an endpoint: a connected, non-listening AF_UNIX SOCK_SEQPACKET
// socket without a name whose peer has none either, as one end of MakeEndpointPair() is. A
// connection to a named socket (the relay's own path among them) or any other descriptor is not.
bool IsAnonymousEndpoint(int fd);
