/*
 * Decides on each accepted connection by the uid of the process at its other end, and builds the
 * assistant that will serve an admitted peer.
 */
#include "ServiceDelegate.h"

#include "PeerId.h"
#include "TarrowinAssistant.h"
#include "ipc/PeerCredentials.h"

namespace {
constexpr const char* kAccept = "-[ServiceDelegate listener:shouldAcceptNewConnection:]";
}

ServiceDelegate::ServiceDelegate(TarrowinConnectionManager& manager, SystemLogSink& log, uid_t allowedUid,
                                 const Clock& clock)
    : manager_(manager), log_(log), allowed_uid_(allowedUid), clock_(clock) {}

// Null stands for a uid that could not be read and is refused like a wrong one.
bool ServiceDelegate::acceptsPeer(const uid_t* peerUid) const {
  return peerUid != nullptr && *peerUid == allowed_uid_;
}

std::shared_ptr<TarrowinAssistant> ServiceDelegate::shouldAcceptNewConnection(int connection) {
  const auto uid = PeerUid(connection);
  if (!acceptsPeer(uid ? &*uid : nullptr)) {
    log_.Write(SystemLogSink::Priority::kWarning, std::string("[Tarrowin]: ") + kAccept + " refused peer of uid " +
               (uid ? std::to_string(*uid) : std::string("unknown")));
    // acceptAll() closes the connection on null.
    return nullptr;
  }
  // The same id goes to the log and the assistant.
  std::string peerId = MakePeerId();
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kAccept + " : " + peerId);
  return std::make_shared<TarrowinAssistant>(manager_, log_, clock_, std::move(peerId));
}
