#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "log/SystemLogSink.h"
#include "ipc/RelayMessage.h"

class TarrowinAssistant;

// The one registry of registered peers, keyed by peer id, with the stream state. Owns its
// entries; a removed entry is let go only after the step that removed it has finished.
//
// Threads: every operation runs on the relay's one loop thread, which serialises them as one
// lock would; none blocks (sends to peers never wait).
class TarrowinConnectionManager {
 public:
  explicit TarrowinConnectionManager(SystemLogSink& log);
  ~TarrowinConnectionManager();
  TarrowinConnectionManager(const TarrowinConnectionManager&) = delete;
  TarrowinConnectionManager& operator=(const TarrowinConnectionManager&) = delete;

  // Enters `assistant` under `peerId`, replacing an entry of the same id.
  void registerConnection(const std::string& peerId, std::shared_ptr<TarrowinAssistant> assistant);
  // Removes the entry (nothing when absent); removing a studio clears the stream state.
  // Answers whether a studio entry was removed.
  bool unregisterConnection(const std::string& peerId);
  // Sends the frame to every subscribed entry, then reports a changed stream state to the studios.
  void broadcastNewFrame(const RelayMessage& frame);
  // stopPublish to every entry that is not a studio.
  void stopBroadcast();
  // resolutionChangedWithWidth:height: with the numbers unchanged to every studio entry.
  void deviceChangeResolution(std::int32_t width, std::int32_t height);

  // Gives `studio` the latest size request of the registered cameras, when there is one, so a
  // camera that asked before the studio came is not left at the default size.
  void handLatestSizeRequest(TarrowinAssistant& studio);
  std::uint64_t nextSizeRequestOrder() { return ++size_request_order_; }

  bool isStreaming() const { return is_streaming_; }
  bool tempStreaming() const { return temp_streaming_; }
  std::size_t connectionCount() const { return current_connection_.size(); }
  bool contains(const std::string& peerId) const { return current_connection_.count(peerId) != 0; }
  bool hasStudio() const;

  // Lets every entry go (at shutdown); the entries' own loss steps then find an empty registry.
  void releaseAll();

 private:
  SystemLogSink& log_;
  bool is_streaming_ = false;
  bool temp_streaming_ = false;
  std::uint64_t size_request_order_ = 0;
  std::map<std::string, std::shared_ptr<TarrowinAssistant>> current_connection_;
  std::vector<std::shared_ptr<TarrowinAssistant>> frame_snapshot_;  // reused: a frame allocates nothing
};
