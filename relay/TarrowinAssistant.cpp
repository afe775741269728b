/*
 * Turns one peer's messages into registry operations and carries the registry's decisions back
 * over the peer's connect-back. A registration stores the endpoint as that connect-back and enters
 * the object in the manager, which then shares its ownership. Frames and size requests go on to
 * the manager only while the peer has the matching role and is still in the registry. The manager
 * in turn calls receiveNewFrame, streamChange, deviceChangeResolution and stopReceive, which send
 * nothing when there is no connect-back. A loss ends in connectionLost, which removes the entry
 * and, for a studio, has the other peers told to stop.
 */
#include "TarrowinAssistant.h"

#include "TarrowinConnectionManager.h"
#include "ipc/RelayOutputSize.h"
#include "ipc/RelaySocket.h"

namespace {

std::string Line(const char* operation, const std::string& rest) {
  return std::string("[Tarrowin]: ") + operation + rest;
}

}  // namespace

TarrowinAssistant::TarrowinAssistant(TarrowinConnectionManager& manager, SystemLogSink& log, const Clock& clock,
                                     std::string peerUUID)
    : manager_(manager), log_(log), clock_(clock), peer_uuid_(std::move(peerUUID)) {}

TarrowinAssistant::~TarrowinAssistant() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant dealloc]", " peerUUID: " + peer_uuid_));
  reportDroppedFrames();
  // The registry holds a shared reference, so it has already let go of this object when the
  // destructor runs. If the loss was not handled before, it is handled here.
  connectionLost();
}

// The count lives in the CallbackConnection, so this has to run before that object is replaced or
// destroyed. Without a connect-back, or with a count of zero, it logs nothing.
void TarrowinAssistant::reportDroppedFrames() {
  if (xpc_connection_ == nullptr || xpc_connection_->droppedFrames() == 0) return;
  log_.Write(SystemLogSink::Priority::kInfo, "[Tarrowin]: peer " + peer_uuid_ + " missed " +
             std::to_string(xpc_connection_->droppedFrames()) + " frames it did not take in time");
}

// Returns true once the connect-back is stored and the registry holds this object; the callers set
// the role flag only then. A refusal returns before anything is changed, so an earlier
// registration stays as it was.
bool TarrowinAssistant::registerRole(bool asStudio, UniqueFd endpoint, const char* operation) {
  log_.Write(SystemLogSink::Priority::kInfo, Line(operation, " peerUUID: " + peer_uuid_));
  // A connection keeps the role it registered in first: a studio that also took frames, or a
  // camera that could send them, would break the roles' separation.
  if ((asStudio && is_camera_) || (!asStudio && is_studio_)) {
    log_.Write(SystemLogSink::Priority::kWarning, Line(operation, " refused: peer " + peer_uuid_ + " is already registered as " +
                                   (is_studio_ ? "studio" : "camera")));
    return false;
  }
  if (!IsAnonymousEndpoint(endpoint.get())) {
    log_.Write(SystemLogSink::Priority::kWarning, Line(operation, " refused: peer " + peer_uuid_ +
                                   " gave an endpoint that is not one end of an unnamed socket pair"));
    return false;
  }
  // Registering again in the same role replaces the connect-back, and the old one's count would be
  // lost with it.
  reportDroppedFrames();
  xpc_connection_ = std::make_unique<CallbackConnection>(std::move(endpoint), clock_, log_, peer_uuid_);
  // shared_from_this() needs a shared_ptr that already owns the object, so a registration cannot
  // be made from the constructor.
  manager_.registerConnection(peer_uuid_, shared_from_this());
  return true;
}

void TarrowinAssistant::registerAsCamera(UniqueFd endpoint) {
  if (registerRole(false, std::move(endpoint), "-[TarrowinAssistant registerAsCamera:]")) is_camera_ = true;
}

void TarrowinAssistant::registerAsStudio(UniqueFd endpoint) {
  if (!registerRole(true, std::move(endpoint), "-[TarrowinAssistant registerAsStudio:]")) return;
  is_studio_ = true;
  // Has to follow registerRole: the size is sent over the connect-back stored there, and would be
  // dropped without one.
  manager_.handLatestSizeRequest(*this);
}

void TarrowinAssistant::subscribeStreaming() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant subscribeStreaming]", " UUID: " + peer_uuid_));
  // Only a flag: it may be set before registration and counts once the peer is in the registry,
  // where broadcastNewFrame reads it for each frame.
  is_subscribe_ = true;
}

void TarrowinAssistant::unSubscribeStreaming() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant unSubscribeStreaming]", " UUID: " + peer_uuid_));
  // Nothing is sent here. If this was the last subscriber, the studio hears of it at its next
  // frame, when broadcastNewFrame finds nobody to deliver to.
  is_subscribe_ = false;
}

void TarrowinAssistant::updateNewFrame(const RelayMessage& frame) {
  // The role flag is never cleared, so the registry lookup is what turns away a studio whose entry
  // has been removed.
  if (!is_studio_ || !manager_.contains(peer_uuid_)) {
    if (!refused_frame_logged_) {
      refused_frame_logged_ = true;
      log_.Write(SystemLogSink::Priority::kWarning, Line("-[TarrowinAssistant updateNewFrame:]",
                      " refused: peer " + peer_uuid_ + " is not a registered studio"));
    }
    return;
  }
  manager_.broadcastNewFrame(frame);
}

void TarrowinAssistant::changeResolution(std::int32_t width, std::int32_t height) {
  if (!is_camera_ || !manager_.contains(peer_uuid_)) {
    log_.Write(SystemLogSink::Priority::kWarning, Line("-[TarrowinAssistant changeResolutionWithWidth:height:]",
                    " refused: peer " + peer_uuid_ + " is not a registered camera"));
    return;
  }
  if (!IsAcceptableOutputSize(width, height)) {
    log_.Write(SystemLogSink::Priority::kWarning, Line("-[TarrowinAssistant changeResolutionWithWidth:height:]",
                    " refused: peer " + peer_uuid_ + " asked for " + std::to_string(width) + "x" +
                        std::to_string(height)));
    return;
  }
  // Recorded even when no studio is registered, because handLatestSizeRequest reads it for one
  // that comes later. The order number makes the requests of different cameras comparable.
  last_size_request_ = SizeRequest{width, height, manager_.nextSizeRequestOrder()};
  manager_.deviceChangeResolution(width, height);
}

void TarrowinAssistant::receiveNewFrame(const RelayMessage& frame) {
  if (xpc_connection_ == nullptr) return;
  RelayMessage publish;
  publish.type = RelayMessageType::PublishNewFrame;
  publish.frame = frame.frame;
  // The frame message keeps owning the descriptor; the kernel duplicates it for each send.
  publish.fd = UniqueFd(frame.fd.get());
  xpc_connection_->sendFrame(publish);
  // Gives up the borrowed descriptor. Otherwise publish would close it on return while frame still
  // owns it, and the next subscriber of the same broadcast would be sent a closed one.
  publish.fd.release();
}

void TarrowinAssistant::streamChange(bool streaming) {
  if (xpc_connection_ == nullptr) return;
  RelayMessage message;
  message.type = RelayMessageType::StreamStateChanged;
  message.streaming = streaming;
  xpc_connection_->sendControl(std::move(message));
}

void TarrowinAssistant::deviceChangeResolution(std::int32_t width, std::int32_t height) {
  if (xpc_connection_ == nullptr) return;
  RelayMessage message;
  message.type = RelayMessageType::ResolutionChanged;
  message.width = width;
  message.height = height;
  xpc_connection_->sendControl(std::move(message));
}

void TarrowinAssistant::stopReceive() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant stopReceive]", " peerUUID: " + peer_uuid_));
  if (xpc_connection_ == nullptr) return;
  RelayMessage message;
  message.type = RelayMessageType::StopPublish;
  xpc_connection_->sendControl(std::move(message));
}

void TarrowinAssistant::stopBroadcast() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant stopBroadcast]", " peerUUID: " + peer_uuid_));
  manager_.stopBroadcast();
}

void TarrowinAssistant::connectionInvalid() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant connectionInvalid]", " peerUUID: " + peer_uuid_));
  connectionLost();
}

void TarrowinAssistant::connectionLost() {
  log_.Write(SystemLogSink::Priority::kInfo, Line("-[TarrowinAssistant connectionLost]", " peerUUID: " + peer_uuid_));
  // Acting again later (at destruction) could stop the stream of a studio that registered since.
  if (lost_) return;
  lost_ = true;
  // Outside the destructor, the caller must hold its own shared_ptr: this call lets go of the
  // registry's reference, and is_studio_ is still read afterwards.
  manager_.unregisterConnection(peer_uuid_);
  if (is_studio_) stopBroadcast();
}

// Only the connect-back goes. The registry entry and the role stay, so the peer's messages are
// still handled, and registering again in the same role gives it a new connect-back.
void TarrowinAssistant::callbackLost() {
  if (xpc_connection_ == nullptr) return;
  if (is_camera_) log_.Write(SystemLogSink::Priority::kInfo, "[Tarrowin]: registerAsCamera CONNECTION INVALID");
  reportDroppedFrames();
  xpc_connection_.reset();
}
