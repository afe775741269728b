/*
 * Keeps one connection to the relay alive and sends finished frames over it. A single thread runs
 * the loop: it connects, waits on the sockets, turns incoming messages into delegate calls and,
 * after a loss, schedules the next attempt. Frames come in on other threads through pushFrame(),
 * which checks size and connection under mutex_ and sends while still holding it, so the
 * connection cannot vanish in mid-send. The size, the streaming flag, the delegate and the
 * connection pointer are the state shared under that mutex.
 */
#include "Manager/MachManager.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cstring>

#include "dispatch/SteadyClock.h"
#include "ipc/FrameDescriptor.h"
#include "ipc/RelayConnection.h"
#include "ipc/RelayOutputSize.h"
#include "ipc/RelaySocketPath.h"

namespace {

// While disconnected the thread looks at the clock at least this often.
constexpr int kRetryPollMs = 20;

// Both buffers must have the same format and size, but their strides may differ, so rows are
// copied one at a time. With strides of 1280 and 1344, 1280 bytes are copied per row and the
// target advances by 1344; the smaller stride keeps both sides within their rows.
void CopyPlanes(const PixelBuffer& from, PixelBuffer& to) {
  for (int p = 0; p < from.planeCount(); ++p) {
    const auto source = from.plane(p);
    const auto target = to.mutablePlane(p);
    const std::size_t row = std::min(from.stride(), to.stride());
    for (int y = 0; y < from.planeHeight(p); ++y)
      std::memcpy(target.data() + y * to.stride(), source.data() + y * from.stride(), row);
  }
}

}  // namespace

MachManager::MachManager(Options options)
    : options_(std::move(options)),
      log_(options_.log),
      main_queue_(options_.mainQueue),
      current_width_(options_.width),
      current_height_(options_.height) {
  if (options_.socketPath.empty()) options_.socketPath = DefaultRelaySocketLocation().path;
  if (options_.clock == nullptr) own_clock_ = std::make_unique<SteadyClock>();
  clock_ = options_.clock != nullptr ? options_.clock : own_clock_.get();
  // Non-blocking, because run() reads it on every turn, also when nobody has written to it.
  wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // Due immediately, so the first attempt has no delay.
  next_attempt_ = clock_->Now();
  // Started last: run() uses clock_, wake_ and next_attempt_ right away.
  thread_ = std::thread([this] { run(); });
}

// stopping_ must be set before the wake-up. In the other order the thread could wake, find the
// flag still false and go back into a poll without a timeout, and join() would never return.
MachManager::~MachManager() {
  stopping_ = true;
  wake();
  if (thread_.joinable()) thread_.join();
}

MachManager& MachManager::shared() {
  static MachManager instance{Options{}};
  return instance;
}

// log_ is atomic, so a line can be written with or without mutex_ held while another thread swaps
// the sink.
void MachManager::log(const std::string& line) const {
  if (SystemLogSink* sink = log_.load()) sink->Write(SystemLogSink::Priority::kInfo, line);
}

void MachManager::setLogSink(SystemLogSink* log) { log_ = log; }

void MachManager::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
}

// The flag is cleared under the lock and the call made after it, so a waiting size is handed over
// once and the delegate may call back into the client. Setting null leaves the flag alone for the
// next delegate.
void MachManager::setDelegate(std::shared_ptr<MachManagerDelegate> delegate) {
  std::int32_t width;
  std::int32_t height;
  {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
    if (!delegate || !size_untold_) return;
    size_untold_ = false;
    width = current_width_;
    height = current_height_;
  }
  delegate->resolutionDidChange(width, height);
}

void MachManager::setMainQueue(MainQueue* mainQueue) {
  std::lock_guard lock(mutex_);
  main_queue_ = mainQueue;
}

bool MachManager::isStreaming() const {
  std::lock_guard lock(mutex_);
  return is_streaming_;
}

std::int32_t MachManager::currentWidth() const {
  std::lock_guard lock(mutex_);
  return current_width_;
}

std::int32_t MachManager::currentHeight() const {
  std::lock_guard lock(mutex_);
  return current_height_;
}

bool MachManager::isConnected() const {
  std::lock_guard lock(mutex_);
  return connection_ != nullptr;
}

// Every call counts as offered, so offered can exceed sent plus busy by the frames refused for
// size, connection, buffer or send errors.
MachManager::PushResult MachManager::pushFrame(const std::shared_ptr<PixelBuffer>& frame) {
  ++frames_offered_;
  const PushResult result = push(frame);
  if (result == PushResult::Sent) ++frames_sent_;
  if (result == PushResult::Busy) ++frames_busy_;
  return result;
}

MachManager::PushResult MachManager::push(const std::shared_ptr<PixelBuffer>& frame) {
  if (!frame) return PushResult::WrongSize;
  std::int32_t width;
  std::int32_t height;
  {
    std::lock_guard lock(mutex_);
    width = current_width_;
    height = current_height_;
    if (width == 0 || height == 0 || frame->width() != width || frame->height() != height)
      return PushResult::WrongSize;
    if (!connection_) return PushResult::NotConnected;
    // The short way: a memfd frame that can be sealed is sent without a copy. If sealing fails,
    // the frame takes the copy path below like any other.
    if (frame->memfd() >= 0 && frame->seal()) return send(*frame);
  }
  // The copy runs outside the lock, so the relay's callbacks never wait for it.
  auto copy = PixelBuffer::Create(frame->format(), width, height, PixelBacking::Memfd);
  if (!copy) return PushResult::NoBuffer;
  CopyPlanes(*frame, *copy);
  copy->setSequence(frame->sequence());
  // An unsealed copy is never sent, since its contents could still change after it has left.
  if (!copy->seal()) return PushResult::NoBuffer;
  std::lock_guard lock(mutex_);
  // The lock was open during the copy, so both size and connection have to be checked again.
  if (current_width_ != width || current_height_ != height) return PushResult::WrongSize;
  if (!connection_) return PushResult::NotConnected;
  return send(*copy);
}

MachManager::PushResult MachManager::send(const PixelBuffer& frame) {
  RelayMessage message;
  message.type = RelayMessageType::UpdateNewFrame;
  message.frame = FrameDescriptor::Of(frame);
  message.fd = UniqueFd(frame.memfd());  // borrowed: the kernel sends a duplicate
  const SendStatus status = connection_->send(message);
  // Without this release the UniqueFd would close the frame's own descriptor when message goes out
  // of scope.
  message.fd.release();
  // Any other outcome, even a full queue, arms the log line again.
  if (status != SendStatus::TooManyInFlight) in_flight_refusal_logged_ = false;
  switch (status) {
    case SendStatus::Sent: return PushResult::Sent;
    case SendStatus::WouldBlock: return PushResult::Busy;
    case SendStatus::TooManyInFlight:
      // Frames the cameras have not read yet count against this user's descriptor limit; the
      // connection is fine. Said once until a frame goes again.
      if (!in_flight_refusal_logged_) {
        in_flight_refusal_logged_ = true;
        log("[Tarrowin] MachManager frame dropped: too many descriptors in flight for this user");
      }
      return PushResult::Busy;
    case SendStatus::Closed:
      // The client's thread sees the loss too and connects again.
      log("[Tarrowin] remoteObjectProxyWithErrorHandler");
      return PushResult::NotConnected;
    case SendStatus::Failed:
      break;
  }
  log("[Tarrowin] remoteObjectProxyWithErrorHandler");
  return PushResult::Failed;
}

// State is changed and the delegate copied in one locked step; the notification follows outside.
// On a stop the size is already back to the default when the delegate hears of it.
void MachManager::streamStateChanged(bool streaming) {
  log("[Tarrowin] MachManager streamStateChanged : " + std::to_string(streaming ? 1 : 0));
  std::shared_ptr<MachManagerDelegate> delegate;
  MainQueue* queue;
  {
    std::lock_guard lock(mutex_);
    is_streaming_ = streaming;
    if (!streaming) returnToDefaultSize();
    delegate = delegate_;
    queue = main_queue_;
  }
  tellStreamState(std::move(delegate), queue, streaming);
}

void MachManager::tellStreamState(std::shared_ptr<MachManagerDelegate> delegate, MainQueue* queue, bool streaming) {
  if (!delegate) return;
  // The lambda holds its own shared_ptr, so the delegate lives until the queue has run it, even if
  // it is replaced meanwhile. Without a queue the call happens on the current thread.
  if (queue != nullptr) queue->Post([delegate, streaming] { delegate->streamStateDidChange(streaming); });
  else delegate->streamStateDidChange(streaming);
}

void MachManager::resolutionChangedWithWidth(std::int32_t width, std::int32_t height) {
  log("[Tarrowin] MachManager resolutionChanged " + std::to_string(width) + " " + std::to_string(height));
  // A refused size leaves the current one in force and the delegate uninformed.
  if (!IsAcceptableOutputSize(width, height)) {
    log("[Tarrowin] MachManager refused resolution " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  std::shared_ptr<MachManagerDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    current_width_ = width;
    current_height_ = height;
    delegate = delegate_;
    // With no delegate to tell, the size is marked for setDelegate() to hand over later.
    size_untold_ = delegate == nullptr;
  }
  if (delegate) delegate->resolutionDidChange(width, height);
}

// Made for 1280x720 and switched to 1920x1080 by a camera, the client is back at 1280x720 after
// this. The flag is cleared so that a later delegate is not told of a size as if a camera had
// asked for it.
void MachManager::returnToDefaultSize() {
  // The window composes at the default size again once told the stream stopped.
  if (current_width_ == options_.width && current_height_ == options_.height) return;
  current_width_ = options_.width;
  current_height_ = options_.height;
  size_untold_ = false;
}

void MachManager::connect() {
  std::string error;
  auto connection = RelayConnection::Open(options_.socketPath, error);
  // Registration comes before connection_ is set, so pushFrame() never sees a connection that is
  // not registered yet.
  if (connection && connection->registerAs(RelayConnection::Role::Studio)) {
    log("[Tarrowin] MachManager for shouldAcceptNewConnection");
    options_.backoff.reset();
    std::lock_guard lock(mutex_);
    connection_ = std::move(connection);
    ++registrations_;
    return;
  }
  // The delay counts from the end of the failed attempt, not from its start.
  next_attempt_ = clock_->Now() + options_.backoff.next();
  log("[Tarrowin] remoteObjectProxyWithErrorHandler");
  // The path is still empty only if the default location gave none; the reason is logged once
  // rather than at every retry.
  if (options_.socketPath.empty() && registrations_ == 0 && !socket_path_missing_logged_) {
    socket_path_missing_logged_ = true;
    log("[Tarrowin] MachManager " + DefaultRelaySocketLocation().error);
  }
}

void MachManager::onRelayLost() {
  log("[Tarrowin] invalidationHandler");
  // Even the first reconnect after a loss waits one backoff step.
  next_attempt_ = clock_->Now() + options_.backoff.next();
  bool wasStreaming;
  std::shared_ptr<MachManagerDelegate> delegate;
  MainQueue* queue;
  {
    std::lock_guard lock(mutex_);
    connection_.reset();
    // Without a relay nobody receives the frames; a new relay reports the state again.
    wasStreaming = is_streaming_;
    is_streaming_ = false;
    if (wasStreaming) returnToDefaultSize();
    delegate = delegate_;
    queue = main_queue_;
  }
  // The delegate hears of a stop only if a stream was running.
  if (wasStreaming) tellStreamState(std::move(delegate), queue, false);
}

// Runs on the client's thread without mutex_: the handlers it calls lock that mutex themselves, so
// holding it here would deadlock. It reads until nothing is waiting, since one wake-up may stand
// for several messages.
void MachManager::readCallbacks() {
  for (;;) {
    Received received = connection_->receive(std::chrono::milliseconds{0});
    switch (received.status) {
      case ReceiveStatus::WouldBlock:
        return;
      case ReceiveStatus::Message:
        if (received.message.type == RelayMessageType::StreamStateChanged)
          streamStateChanged(received.message.streaming);
        else if (received.message.type == RelayMessageType::ResolutionChanged)
          resolutionChangedWithWidth(received.message.width, received.message.height);
        break;
      // One bad message is dropped and reading goes on; only Closed and Failed end the connection.
      case ReceiveStatus::Malformed:
        log("[Tarrowin] MachManager dropped a malformed message: " + std::string(WireErrorText(received.error)));
        break;
      case ReceiveStatus::Closed:
      case ReceiveStatus::Failed:
        log("[Tarrowin] MachManager invalidationHandler");
        // onRelayLost() destroys connection_, so the loop must not touch it again.
        onRelayLost();
        return;
    }
  }
}

void MachManager::run() {
  while (!stopping_) {
    // Only this thread replaces the connection, so its sockets stay valid here without the lock.
    int relayFd = -1;
    int callbackFd = -1;
    {
      std::lock_guard lock(mutex_);
      if (connection_) {
        relayFd = connection_->relaySocket();
        callbackFd = connection_->callbackSocket();
      }
    }
    if (relayFd < 0) {
      if (clock_->Now() >= next_attempt_) {
        connect();
        // Goes round again to pick up the new sockets, or to wait if the attempt failed.
        continue;
      }
      pollfd p{wake_.get(), POLLIN, 0};
      ::poll(&p, 1, kRetryPollMs);
    } else {
      // No timeout is needed while connected. The relay socket is watched only for a hang-up,
      // while messages arrive on the callback socket.
      pollfd p[3] = {{wake_.get(), POLLIN, 0}, {callbackFd, POLLIN, 0}, {relayFd, POLLRDHUP, 0}};
      ::poll(p, 3, -1);
      // Callbacks come first, so messages that arrived before a hang-up are still handled. The
      // else keeps one loss from being processed twice in the same turn, as readCallbacks() may
      // already have reported it.
      if (p[1].revents != 0) readCallbacks();
      else if (p[2].revents & (POLLRDHUP | POLLHUP | POLLERR)) onRelayLost();
    }
    std::uint64_t count;
    // Resets the counter; otherwise poll would return at once on every later turn and the loop
    // would spin.
    [[maybe_unused]] auto n = ::read(wake_.get(), &count, sizeof count);
  }
  std::lock_guard lock(mutex_);
  connection_.reset();
}
