#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dispatch/Clock.h"
#include "log/SystemLogSink.h"
#include "ServiceDelegate.h"
#include "TarrowinConnectionManager.h"
#include "ipc/UniqueFd.h"

class TarrowinAssistant;

// The relay's loop: accepts connections on the listening socket, reads each peer's messages in
// order and hands them to its TarrowinAssistant, watches the connect-backs for loss, and every
// few milliseconds, while a peer has records kept for it, sends them as its queue makes room.
// One thread runs everything, so the registry, the stream state and every peer's flags change
// one step at a time.
//
// A malformed, oversized or truncated record drops that peer (logged); a frame whose
// descriptor does not fit its buffer drops that frame (logged). A camera that has read nothing
// for CallbackConnection::kStalledPeerTimeout while records wait for it is let go (logged): it
// may connect and register anew. Other peers are not affected. When descriptors run out, new
// connections are taken and closed at once (logged).
class RelayServer {
 public:
  // Takes a listening SOCK_SEQPACKET socket. Peers whose uid is not `allowedUid` are refused.
  // `clock` (null: steady time) times stalled peers; it must outlive the server.
  RelayServer(UniqueFd listening, SystemLogSink& log, uid_t allowedUid, const Clock* clock = nullptr);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Runs the loop on the calling thread until stop(). Answers false when the loop could not start.
  bool run();
  // Any thread; run() returns soon after.
  void stop();
  // Any thread: waits until the loop has handled everything that was waiting on its sockets
  // when it looked, and has sent what it kept as far as peers made room, with nothing new
  // arriving. False on timeout.
  bool waitIdle(std::chrono::milliseconds timeout);

  // Accepted connections still open (loop thread, or after run() returned).
  std::size_t peerCount() const { return peers_.size(); }
  TarrowinConnectionManager& manager() { return manager_; }

 private:
  struct Peer {
    UniqueFd connection;
    std::shared_ptr<TarrowinAssistant> assistant;
    int watchedCallback = -1;
  };

  void acceptAll();
  void shedConnection();
  void readPeer(Peer& peer);
  void handle(Peer& peer, RelayMessage message);
  void losePeer(int connection, const char* reason);
  void syncCallbackWatch(Peer& peer);
  void onCallbackEvent(int callbackFd, std::uint32_t events);
  // Sends what peers have kept, as far as they made room; lets stalled cameras go.
  void servicePeers();
  // Keeps the service tick running while any peer has something kept.
  void syncServiceTimer();
  void unwatch(int fd);
  void finishIdleWaiters();

  SystemLogSink& log_;
  std::unique_ptr<Clock> own_clock_;
  const Clock& clock_;
  TarrowinConnectionManager manager_;
  ServiceDelegate delegate_;
  UniqueFd listening_;
  UniqueFd epoll_;
  UniqueFd wake_;
  UniqueFd service_timer_;
  bool service_timer_armed_ = false;
  UniqueFd spare_;  // given up to refuse a connection when descriptors run out
  std::map<int, std::unique_ptr<Peer>> peers_;  // by accepted connection
  std::map<int, Peer*> callbacks_;              // by connect-back descriptor
  std::vector<std::shared_ptr<TarrowinAssistant>> released_;  // let go after each step

  std::mutex mutex_;
  std::condition_variable idle_cv_;
  bool stop_requested_ = false;
  std::uint64_t idle_requested_ = 0;
  std::uint64_t idle_done_ = 0;
};
