#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CallbackConnection.h"
#include "dispatch/Clock.h"
#include "log/SystemLogSink.h"
#include "ipc/RelayMessage.h"
#include "ipc/UniqueFd.h"

class TarrowinConnectionManager;

// One accepted connection's peer: the handler of its messages, the holder of its connect-back
// and of its loss procedure. The loss procedure acts once; later runs (the destruction) only log.
//
// Threads: the relay's loop thread only.
class TarrowinAssistant : public std::enable_shared_from_this<TarrowinAssistant> {
 public:
  TarrowinAssistant(TarrowinConnectionManager& manager, SystemLogSink& log, const Clock& clock, std::string peerUUID);
  ~TarrowinAssistant();
  TarrowinAssistant(const TarrowinAssistant&) = delete;
  TarrowinAssistant& operator=(const TarrowinAssistant&) = delete;

  // Messages of the peer. A registration is refused (logged) unless its endpoint is one end of
  // an unnamed socket pair: the peer's own connection there would keep itself alive.
  void registerAsCamera(UniqueFd endpoint);
  void registerAsStudio(UniqueFd endpoint);
  void subscribeStreaming();
  void unSubscribeStreaming();
  // Refused (and logged once per peer) unless this peer is a registered studio.
  void updateNewFrame(const RelayMessage& frame);
  // Refused (logged) unless this peer is a registered camera and the size one a studio may take.
  void changeResolution(std::int32_t width, std::int32_t height);

  // The relay's own steps.
  void receiveNewFrame(const RelayMessage& frame);
  void streamChange(bool streaming);
  void deviceChangeResolution(std::int32_t width, std::int32_t height);
  void stopReceive();
  void stopBroadcast();
  void connectionInvalid();
  void connectionLost();
  // The connect-back has gone (the peer's end closed): later sends are dropped.
  void callbackLost();

  // The latest size this peer asked for and accepted, with the manager's order number of the
  // request; none before the first.
  struct SizeRequest {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t order = 0;
  };
  const std::optional<SizeRequest>& lastSizeRequest() const { return last_size_request_; }

  bool isStudio() const { return is_studio_; }
  bool isSubscribe() const { return is_subscribe_; }
  bool isCamera() const { return is_camera_; }
  const std::string& peerUUID() const { return peer_uuid_; }
  // The connect-back, or null before registration and after it was lost.
  CallbackConnection* xpcConnection() { return xpc_connection_.get(); }

 private:
  bool registerRole(bool asStudio, UniqueFd endpoint, const char* operation);
  // Logs the frames the current connect-back could not take in time, once.
  void reportDroppedFrames();

  TarrowinConnectionManager& manager_;
  SystemLogSink& log_;
  const Clock& clock_;
  std::string peer_uuid_;
  bool is_studio_ = false;
  bool is_camera_ = false;
  bool is_subscribe_ = false;
  bool lost_ = false;
  bool refused_frame_logged_ = false;
  std::optional<SizeRequest> last_size_request_;
  std::unique_ptr<CallbackConnection> xpc_connection_;
};
