#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Manager/MachManagerDelegate.h"
#include "Manager/ReconnectBackoff.h"
#include "dispatch/Clock.h"
#include "dispatch/MainQueue.h"
#include "log/SystemLogSink.h"
#include "ipc/UniqueFd.h"
#include "video/PixelBuffer.h"

class RelayConnection;

// The application's relay client, in the studio role: it connects to the relay, registers with
// its callback endpoint, sends each composed frame of exactly the requested size, and hands the
// relay's stream state and size requests to its delegate. When the stream stops it goes back
// to the size it was made with, as the window does.
//
// A frame that lies in a memfd goes out as it is; any other is copied into a fresh memfd buffer.
// Either way the buffer is sealed against writing before it goes: nothing tells the studio when
// a camera is done with a buffer, so a buffer once sent is never drawn into again (and no camera
// can change or freeze it). When the relay goes away the client says the stream stopped and
// connects again, waiting longer after each failed attempt.
//
// Threads: pushFrame on the caller's thread (the render path; it never waits for the relay). The
// relay's messages are read on the client's own thread. Size and connection share one lock; a
// copy runs outside it into a buffer of its own, and a frame whose size was replaced meanwhile
// is dropped. Delegate calls run outside the lock.
class MachManager {
 public:
  struct Options {
    std::string socketPath;                // empty: the default relay path
    std::int32_t width = 1280;             // the output size at creation
    std::int32_t height = 720;
    MainQueue* mainQueue = nullptr;        // where stream-state changes reach the delegate
    const Clock* clock = nullptr;          // for reconnect delays; null: steady time
    SystemLogSink* log = nullptr;          // "[Tarrowin] ..." lines; null: none
    ReconnectBackoff backoff;
  };

  enum class PushResult {
    Sent,
    WrongSize,     // not exactly currentWidth x currentHeight (or a zero size)
    NotConnected,
    // Dropped, the connection stays: the relay's queue is full, or the user has as many
    // descriptors in flight as it may.
    Busy,
    NoBuffer,      // no buffer could be had (or sealed) for the copy
    Failed,        // the send failed otherwise (logged)
  };

  // Starts the client's thread, which connects at once.
  explicit MachManager(Options options);
  ~MachManager();
  MachManager(const MachManager&) = delete;
  MachManager& operator=(const MachManager&) = delete;

  // The application's one client, made on first use with the default options.
  static MachManager& shared();

  PushResult pushFrame(const std::shared_ptr<PixelBuffer>& frame);
  // Frames given to pushFrame so far, those sent, those dropped for a full relay (the run's rates).
  std::uint64_t framesOffered() const { return frames_offered_.load(); }
  std::uint64_t framesSent() const { return frames_sent_.load(); }
  std::uint64_t framesBusy() const { return frames_busy_.load(); }

  // The relay's callbacks (the client's thread calls them; public for the protocol's sake).
  void streamStateChanged(bool streaming);
  void resolutionChangedWithWidth(std::int32_t width, std::int32_t height);

  // Held strongly, as the window holds the client. A size the relay sent while there was no
  // delegate is handed to the new one at once (on the caller's thread).
  void setDelegate(std::shared_ptr<MachManagerDelegate> delegate);
  void setMainQueue(MainQueue* mainQueue);
  // Where "[Tarrowin] ..." lines go from now on (null: nowhere); for the shared client, whose
  // options are the defaults.
  void setLogSink(SystemLogSink* log);

  bool isStreaming() const;
  std::int32_t currentWidth() const;
  std::int32_t currentHeight() const;
  bool isConnected() const;
  // Registrations sent so far (one per successful connection).
  int registrations() const { return registrations_.load(); }

 private:
  void run();
  void connect();
  void onRelayLost();
  static void tellStreamState(std::shared_ptr<MachManagerDelegate> delegate, MainQueue* queue, bool streaming);
  void readCallbacks();
  // Caller holds the lock.
  void returnToDefaultSize();
  void log(const std::string& line) const;
  void wake();
  PushResult push(const std::shared_ptr<PixelBuffer>& frame);
  // Caller holds the lock.
  PushResult send(const PixelBuffer& frame);

  Options options_;
  std::atomic<SystemLogSink*> log_;
  std::unique_ptr<Clock> own_clock_;
  const Clock* clock_;

  mutable std::mutex mutex_;
  std::shared_ptr<MachManagerDelegate> delegate_;
  MainQueue* main_queue_;
  bool is_streaming_ = false;
  std::int32_t current_width_;
  std::int32_t current_height_;
  bool size_untold_ = false;  // a size came while there was no delegate
  bool in_flight_refusal_logged_ = false;
  std::unique_ptr<RelayConnection> connection_;

  std::atomic<bool> stopping_{false};
  std::atomic<int> registrations_{0};
  std::atomic<std::uint64_t> frames_offered_{0}, frames_sent_{0}, frames_busy_{0};
  std::chrono::microseconds next_attempt_{0};
  bool socket_path_missing_logged_ = false;  // the client's thread only
  UniqueFd wake_;
  std::thread thread_;
};
