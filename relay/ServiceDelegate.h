#pragma once

#include <sys/types.h>

#include <memory>

#include "dispatch/Clock.h"
#include "log/SystemLogSink.h"

class TarrowinAssistant;
class TarrowinConnectionManager;

// Sets up every accepted connection: refuses a peer of another user, then gives the connection
// a fresh peer id and its own TarrowinAssistant.
class ServiceDelegate {
 public:
  ServiceDelegate(TarrowinConnectionManager& manager, SystemLogSink& log, uid_t allowedUid, const Clock& clock);

  // Null when the peer is refused (logged); the caller then closes the connection.
  std::shared_ptr<TarrowinAssistant> shouldAcceptNewConnection(int connection);

  // Decides on a peer whose uid is already known (nothing when it could not be learnt).
  bool acceptsPeer(const uid_t* peerUid) const;

 private:
  TarrowinConnectionManager& manager_;
  SystemLogSink& log_;
  uid_t allowed_uid_;
  const Clock& clock_;
};
