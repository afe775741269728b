/*
 * Runs a single-threaded epoll loop over the listener, a wake eventfd, a timer, the accepted
 * connections and the connect-backs. Each round handles one batch of events, brings the callback
 * watches and the timer in step with what the assistants now hold, and only then lets go of the
 * assistants of lost peers. peers_ owns the connections, while callbacks_ holds bare pointers into
 * it, so an entry there must go before its Peer does. Other threads touch only the state under
 * mutex_ and the eventfd, through stop() and waitIdle().
 */
#include "RelayServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>

#include <array>
#include <cerrno>

#include "TarrowinAssistant.h"
#include "dispatch/SteadyClock.h"
#include "ipc/RelayTransport.h"

namespace {

// Messages read from one peer before the others get a turn.
constexpr int kMessagesPerTurn = 64;
// Level-triggered: input left unread is reported again by the next epoll_wait.
constexpr std::uint32_t kPeerEvents = EPOLLIN | EPOLLRDHUP;
constexpr std::uint32_t kCallbackEvents = EPOLLRDHUP;
// How often kept records are retried: the kernel does not say when a peer has read.
constexpr long kServiceTickNs = 4'000'000;

std::unique_ptr<Clock> OwnClockUnless(const Clock* clock) {
  return clock != nullptr ? nullptr : std::make_unique<SteadyClock>();
}

bool Watch(int epoll, int fd, std::uint32_t events, int op = EPOLL_CTL_ADD) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  return ::epoll_ctl(epoll, op, fd, &ev) == 0;
}

}  // namespace

// own_clock_ is declared before clock_, and both before delegate_, so each is ready when the next
// one uses it. run() checks the epoll, eventfd and timer descriptors made here.
RelayServer::RelayServer(UniqueFd listening, SystemLogSink& log, uid_t allowedUid, const Clock* clock)
    : log_(log),
      own_clock_(OwnClockUnless(clock)),
      clock_(clock != nullptr ? *clock : *own_clock_),
      manager_(log),
      delegate_(manager_, log, allowedUid, clock_),
      listening_(std::move(listening)) {
  epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
  wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  service_timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  spare_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

RelayServer::~RelayServer() {
  // Peers go first, while the registry they unregister from still exists.
  callbacks_.clear();
  // The assistants outlive their connections and releaseAll(); the last clear() lets them go.
  for (auto& [fd, peer] : peers_) released_.push_back(std::move(peer->assistant));
  peers_.clear();
  manager_.releaseAll();
  released_.clear();
}

void RelayServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
}

bool RelayServer::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // With tickets 4 and 5 waiting, one finishIdleWaiters() sets idle_done_ to 5 and answers both.
  const std::uint64_t ticket = ++idle_requested_;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
  return idle_cv_.wait_for(lock, timeout, [&] { return idle_done_ >= ticket || stop_requested_; }) &&
         idle_done_ >= ticket;
}

void RelayServer::finishIdleWaiters() {
  std::lock_guard lock(mutex_);
  idle_done_ = idle_requested_;
  idle_cv_.notify_all();
}

bool RelayServer::run() {
  if (!epoll_ || !wake_ || !service_timer_ || !listening_) return false;
  // These registrations last as long as the server, and adding a descriptor twice fails, so a
  // second run() answers false.
  if (!Watch(epoll_.get(), listening_.get(), EPOLLIN) || !Watch(epoll_.get(), wake_.get(), EPOLLIN) ||
      !Watch(epoll_.get(), service_timer_.get(), EPOLLIN))
    return false;

  std::array<epoll_event, 64> events{};
  for (;;) {
    bool idleWanted;
    {
      std::lock_guard lock(mutex_);
      if (stop_requested_) break;
      idleWanted = idle_requested_ > idle_done_;
    }
    // With a waiter the wait returns at once, and 0 events means nothing is ready; without one it
    // blocks, so 0 does not occur.
    const int n = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), idleWanted ? 0 : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      finishIdleWaiters();
      continue;
    }
    // Each number is looked up when its turn comes, since an earlier event of the batch may have
    // removed that peer.
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      const std::uint32_t what = events[i].events;
      if (fd == wake_.get() || fd == service_timer_.get()) {
        // Eight bytes must be read to reset an eventfd or timerfd; otherwise it stays readable and
        // the loop spins.
        std::uint64_t count;
        [[maybe_unused]] auto r = ::read(fd, &count, sizeof count);
        servicePeers();
      } else if (fd == listening_.get()) {
        acceptAll();
      } else if (auto it = peers_.find(fd); it != peers_.end()) {
        readPeer(*it->second);
      } else if (callbacks_.count(fd) != 0) {
        onCallbackEvent(fd, what);
      }
    }
    // readPeer() syncs just the peer it read; this catches connect-backs that changed on other
    // peers.
    for (auto& [fd, peer] : peers_) syncCallbackWatch(*peer);
    syncServiceTimer();
    released_.clear();
  }
  return true;
}

void RelayServer::servicePeers() {
  // Collected first because losePeer() erases from peers_, which would break a loop running over
  // it.
  std::vector<int> stalled;
  for (auto& [fd, peer] : peers_) {
    CallbackConnection* callback = peer->assistant->xpcConnection();
    if (callback == nullptr || !callback->hasKept()) continue;
    // flush() takes the fresh look at the queue that isStalled() judges by.
    callback->flush();
    if (peer->assistant->isCamera() && callback->isStalled()) stalled.push_back(fd);
  }
  for (const int fd : stalled) {
    log_.Write(SystemLogSink::Priority::kWarning, "[Tarrowin]: peer " + peers_.at(fd)->assistant->peerUUID() +
               " has read nothing for " + std::to_string(CallbackConnection::kStalledPeerTimeout.count()) +
               " s, connection closed");
    losePeer(fd, nullptr);
  }
}

void RelayServer::syncServiceTimer() {
  bool wanted = false;
  for (const auto& [fd, peer] : peers_) {
    const CallbackConnection* callback = peer->assistant->xpcConnection();
    if (callback != nullptr && callback->hasKept()) {
      wanted = true;
      break;
    }
  }
  if (wanted == service_timer_armed_) return;
  itimerspec period{};
  // A non-zero it_value arms the timer and it_interval repeats it every 4 ms; all zeros disarm it.
  if (wanted) period.it_interval.tv_nsec = period.it_value.tv_nsec = kServiceTickNs;
  if (::timerfd_settime(service_timer_.get(), 0, &period, nullptr) == 0) service_timer_armed_ = wanted;
}

void RelayServer::acceptAll() {
  for (;;) {
    UniqueFd connection(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      if (errno == EMFILE || errno == ENFILE) shedConnection();
      return;  // EAGAIN, or a transient error: try at the next event
    }
    auto assistant = delegate_.shouldAcceptNewConnection(connection.get());
    if (!assistant) continue;  // closed here
    const int fd = connection.get();
    // On failure both the connection and its assistant are dropped as they leave scope; peers_ has
    // not seen them.
    if (!Watch(epoll_.get(), fd, kPeerEvents)) continue;
    auto peer = std::make_unique<Peer>();
    peer->connection = std::move(connection);
    peer->assistant = std::move(assistant);
    peers_[fd] = std::move(peer);
  }
}

void RelayServer::shedConnection() {
  // Out of descriptors: a waiting connection would keep the listener readable and the loop
  // spinning. Use the spare descriptor to take it and close it at once.
  spare_.reset();
  UniqueFd shed(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (shed) log_.Write(SystemLogSink::Priority::kWarning, "[Tarrowin]: out of descriptors, connection refused");
  // Closed before the spare is reopened, which needs the freed descriptor.
  shed.reset();
  spare_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

void RelayServer::readPeer(Peer& peer) {
  const int fd = peer.connection.get();
  // A peer with 100 messages waiting gets 64 read now and 36 after the others' turn.
  for (int i = 0; i < kMessagesPerTurn; ++i) {
    Received received = ReceiveRelayMessage(fd);
    switch (received.status) {
      case ReceiveStatus::WouldBlock:
        return;
      case ReceiveStatus::Message:
        handle(peer, std::move(received.message));
        // At once: a replaced endpoint's number must leave the watch list before it is reused.
        syncCallbackWatch(peer);
        break;
      case ReceiveStatus::Malformed:
        log_.Write(SystemLogSink::Priority::kWarning, "[Tarrowin]: peer " + peer.assistant->peerUUID() + " sent a malformed message (" +
                   std::string(WireErrorText(received.error)) + "), connection closed");
        // Destroys peer, so it must not be touched afterwards.
        losePeer(fd, nullptr);
        return;
      case ReceiveStatus::Closed:
      case ReceiveStatus::Failed:
        losePeer(fd, "[Tarrowin]: main listener CONNECTION INVALID");
        return;
    }
  }
}

void RelayServer::handle(Peer& peer, RelayMessage message) {
  TarrowinAssistant& assistant = *peer.assistant;
  switch (message.type) {
    case RelayMessageType::RegisterAsCamera:
      assistant.registerAsCamera(std::move(message.fd));
      break;
    case RelayMessageType::RegisterAsStudio:
      assistant.registerAsStudio(std::move(message.fd));
      break;
    case RelayMessageType::SubscribeStreaming:
      assistant.subscribeStreaming();
      break;
    case RelayMessageType::UnSubscribeStreaming:
      assistant.unSubscribeStreaming();
      break;
    case RelayMessageType::UpdateNewFrame:
      // Checked against the real descriptor before the assistant gets the frame; the connection
      // stays open.
      if (!message.frame.fits(message.fd.get())) {
        log_.Write(SystemLogSink::Priority::kWarning, "[Tarrowin]: peer " + assistant.peerUUID() +
                   " sent a frame whose descriptor does not fit its buffer, frame dropped");
        break;
      }
      assistant.updateNewFrame(message);
      break;
    case RelayMessageType::ChangeResolution:
      assistant.changeResolution(message.width, message.height);
      break;
    default:
      // Well-formed, but a message the relay sends rather than receives.
      log_.Write(SystemLogSink::Priority::kWarning, "[Tarrowin]: peer " + assistant.peerUUID() + " sent " +
                 std::string(RelayMessageTypeName(message.type)) + ", which only the relay sends; dropped");
      break;
  }
}

// Takes the peer out of the maps and the watch list while its descriptors are still open, then
// tells the assistant, callbackLost() before connectionInvalid(). The local pointer keeps the Peer
// alive to the end; an unknown connection is ignored.
void RelayServer::losePeer(int connection, const char* reason) {
  auto it = peers_.find(connection);
  if (it == peers_.end()) return;
  std::unique_ptr<Peer> peer = std::move(it->second);
  peers_.erase(it);
  unwatch(connection);
  if (peer->watchedCallback >= 0) {
    unwatch(peer->watchedCallback);
    callbacks_.erase(peer->watchedCallback);
  }
  if (reason != nullptr) log_.Write(SystemLogSink::Priority::kInfo, reason);
  // A peer that went away closed its endpoint too; say so, as a later event would have.
  if (CallbackConnection* callback = peer->assistant->xpcConnection()) {
    // The zero timeout only looks. The watch is already gone, so epoll will not report this loss.
    pollfd p{callback->fd(), POLLRDHUP, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) peer->assistant->callbackLost();
  }
  peer->assistant->connectionInvalid();
  released_.push_back(std::move(peer->assistant));
}

// Run whenever an assistant may have gained, replaced or lost its connect-back. The old number
// leaves the list before the new one enters. If watching fails, watchedCallback stays -1 and the
// next sync tries again.
void RelayServer::syncCallbackWatch(Peer& peer) {
  CallbackConnection* callback = peer.assistant->xpcConnection();
  const int current = callback != nullptr ? callback->fd() : -1;
  if (current == peer.watchedCallback) return;
  if (peer.watchedCallback >= 0) {
    unwatch(peer.watchedCallback);
    callbacks_.erase(peer.watchedCallback);
  }
  peer.watchedCallback = -1;
  if (current >= 0 && Watch(epoll_.get(), current, kCallbackEvents)) {
    peer.watchedCallback = current;
    callbacks_[current] = &peer;
  }
}

void RelayServer::onCallbackEvent(int callbackFd, std::uint32_t events) {
  Peer* peer = callbacks_.at(callbackFd);
  CallbackConnection* callback = peer->assistant->xpcConnection();
  if (callback == nullptr || callback->fd() != callbackFd) {
    // A late event for an endpoint the assistant no longer uses; watchedCallback still differs
    // from the current one, so the next sync sets the new watch.
    unwatch(callbackFd);
    callbacks_.erase(callbackFd);
    return;
  }
  if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
    // Unwatched first, while the descriptor is still open: callbackLost() may close it. The peer's
    // main connection stays.
    unwatch(callbackFd);
    callbacks_.erase(callbackFd);
    peer->watchedCallback = -1;
    peer->assistant->callbackLost();
  }
}

void RelayServer::unwatch(int fd) { ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr); }
