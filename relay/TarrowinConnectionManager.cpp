/*
 * Keeps the map of registered peers and fans frames, stop requests and size changes out to them.
 * Each fan-out first copies the shared pointers into a snapshot, so the peers stay alive and the
 * loop stays valid even if an entry is removed meanwhile. The stream state follows from the
 * frames: broadcastNewFrame notes in temp_streaming_ whether a subscriber was found and tells the
 * studios only when that differs from is_streaming_. Assistants call back into this class when
 * they are lost or destroyed, so entries are moved out of the map before they are let go.
 */
#include "TarrowinConnectionManager.h"

#include <vector>

#include "TarrowinAssistant.h"

namespace {

constexpr const char* kRegister = "-[TarrowinConnectionManager registerConnection:withAssistant:]";
constexpr const char* kUnregister = "-[TarrowinConnectionManager unregisterConnection:]";
constexpr const char* kBroadcast = "-[TarrowinConnectionManager broadcastNewFrame:]";
constexpr const char* kStop = "-[TarrowinConnectionManager stopBroadcast]";
constexpr const char* kResolution = "-[TarrowinConnectionManager deviceChangeResolutionWithWidth:height:]";

std::string Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

TarrowinConnectionManager::TarrowinConnectionManager(SystemLogSink& log) : log_(log) {}

// The entries go while the map and the log reference are still usable, since an assistant's
// destructor may call unregisterConnection on this object.
TarrowinConnectionManager::~TarrowinConnectionManager() { releaseAll(); }

void TarrowinConnectionManager::releaseAll() {
  // Moving the map aside empties the registry before the first assistant is destroyed, so a
  // destructor that calls back finds no entry instead of erasing from a map that is being cleared.
  auto doomed = std::move(current_connection_);
  // A moved-from map is valid but its contents are unspecified; clear() makes it surely empty.
  current_connection_.clear();
  doomed.clear();
}

bool TarrowinConnectionManager::hasStudio() const {
  for (const auto& [id, assistant] : current_connection_)
    if (assistant->isStudio()) return true;
  return false;
}

void TarrowinConnectionManager::registerConnection(const std::string& peerId,
                                                   std::shared_ptr<TarrowinAssistant> assistant) {
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kRegister + " registerConnection: " + peerId);
  std::shared_ptr<TarrowinAssistant> replaced;
  // For a new id this creates an empty slot, so replaced stays null. When the same assistant
  // registers again, replaced is a second reference to it, and dropping that destroys nothing.
  auto& slot = current_connection_[peerId];
  replaced = std::move(slot);
  slot = std::move(assistant);
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kRegister + " current connection count :" +
             std::to_string(current_connection_.size()));
}

bool TarrowinConnectionManager::unregisterConnection(const std::string& peerId) {
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kUnregister + " unregisterConnection: " + peerId);
  std::shared_ptr<TarrowinAssistant> removed;  // let go after the registry is consistent again
  bool wasStudio = false;
  const auto it = current_connection_.find(peerId);
  if (it != current_connection_.end()) {
    if (it->second->isStudio()) {
      wasStudio = true;
      // Lets the next studio be told: its first frame that finds a subscriber has temp_streaming_
      // true against false here, so streamChange(true) goes out. With true left here the two would
      // match and it would hear nothing.
      is_streaming_ = false;
      log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kUnregister + " Studio unregisterConnection");
    }
    removed = std::move(it->second);
    current_connection_.erase(it);
  }
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kUnregister + " current connection count :" +
             std::to_string(current_connection_.size()));
  return wasStudio;
}

void TarrowinConnectionManager::broadcastNewFrame(const RelayMessage& frame) {
  // clear() keeps the capacity, so the vector grows only when more peers are registered than
  // before. It is emptied on both ways out, as a leftover reference would keep a removed peer
  // alive until the next frame.
  auto& snapshot = frame_snapshot_;
  snapshot.clear();
  for (const auto& [id, assistant] : current_connection_) snapshot.push_back(assistant);

  bool delivered = false;
  for (const auto& peer : snapshot) {
    // The subscription alone decides, not the role.
    if (!peer->isSubscribe()) continue;
    peer->receiveNewFrame(frame);
    // Means that a subscriber was found, not that the frame arrived: receiveNewFrame returns
    // nothing that would tell.
    delivered = true;
    // The flag outlives the call, so this is logged when subscribers first appear and not again
    // for each frame.
    if (!temp_streaming_) {
      temp_streaming_ = true;
      log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kBroadcast + " peer " + peer->peerUUID() +
                 " _tempStreaming , isSubscribe:" + Flag(peer->isSubscribe()) + ", isStudio:" +
                 Flag(peer->isStudio()));
    }
  }
  // Example: the last camera unsubscribes between two frames. The next frame leaves delivered
  // false, so temp_streaming_ becomes false against is_streaming_ true, and the studios get
  // streamChange(false). The frame after that finds false on both sides and returns early.
  if (!delivered) temp_streaming_ = false;
  if (temp_streaming_ == is_streaming_) {
    snapshot.clear();
    return;
  }

  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kBroadcast + " Streaming  change , _tempStreaming:" +
             Flag(temp_streaming_) + ", _isStreaming:" + Flag(is_streaming_));
  is_streaming_ = temp_streaming_;
  snapshot.clear();
  for (const auto& [id, assistant] : current_connection_) snapshot.push_back(assistant);
  for (const auto& peer : snapshot) {
    log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kBroadcast + " peer " + peer->peerUUID() + " , isSubscribe:" +
               Flag(peer->isSubscribe()) + ", isStudio:" + Flag(peer->isStudio()));
    if (peer->isStudio()) {
      peer->streamChange(is_streaming_);
      log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kBroadcast + " send to studio _isStreaming: " +
                 Flag(is_streaming_) + " ");
    }
  }
  snapshot.clear();
}

void TarrowinConnectionManager::stopBroadcast() {
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kStop + "  currentConnection: " +
             std::to_string(current_connection_.size()));
  // A local list rather than frame_snapshot_: a loss handled while a broadcast is under way would
  // otherwise change the vector that broadcast is iterating.
  std::vector<std::shared_ptr<TarrowinAssistant>> snapshot;
  for (const auto& [id, assistant] : current_connection_) snapshot.push_back(assistant);
  for (const auto& peer : snapshot)
    if (!peer->isStudio()) peer->stopReceive();
}

// The size is checked in TarrowinAssistant::changeResolution; nothing is checked again here.
void TarrowinConnectionManager::deviceChangeResolution(std::int32_t width, std::int32_t height) {
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kResolution + " width:" + std::to_string(width) +
             ", height:" + std::to_string(height));
  std::vector<std::shared_ptr<TarrowinAssistant>> snapshot;
  for (const auto& [id, assistant] : current_connection_) snapshot.push_back(assistant);
  for (const auto& peer : snapshot)
    if (peer->isStudio()) peer->deviceChangeResolution(width, height);
}

void TarrowinConnectionManager::handLatestSizeRequest(TarrowinAssistant& studio) {
  const TarrowinAssistant* latest = nullptr;
  for (const auto& [id, assistant] : current_connection_) {
    const auto& request = assistant->lastSizeRequest();
    if (!assistant->isCamera() || !request) continue;
    // The map is sorted by peer id, not by time, so the order numbers decide. With requests 3 and
    // 6 from one camera and 5 from another, the first camera holds only 6 and wins over 5.
    if (latest == nullptr || request->order > latest->lastSizeRequest()->order) latest = assistant.get();
  }
  if (latest == nullptr) return;
  const auto& request = *latest->lastSizeRequest();
  log_.Write(SystemLogSink::Priority::kInfo, std::string("[Tarrowin]: ") + kResolution + " width:" +
             std::to_string(request.width) + ", height:" + std::to_string(request.height) + " (kept for studio " +
             studio.peerUUID() + ")");
  studio.deviceChangeResolution(request.width, request.height);
}
