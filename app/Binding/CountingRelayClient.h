#pragma once

#include <atomic>
#include <cstdint>

#include "MainWindowPorts.h"
#include "Manager/MachManager.h"

// The window's relay calls on the application's relay client, counting what was sent and what
// found the relay's queue full (the run's frame rates read these).
class CountingRelayClient final : public main_window::RelayClient {
 public:
  explicit CountingRelayClient(MachManager& relay) : r_(relay) {}
  // A frame the relay cannot take now is dropped, as the client promises.
  void pushFrame(const std::shared_ptr<PixelBuffer>& frame) override {
    ++offered_;
    switch (r_.pushFrame(frame)) {
      case MachManager::PushResult::Sent: ++sent_; break;
      case MachManager::PushResult::Busy: ++busy_; break;
      default: break;
    }
  }
  bool isStreaming() const override { return r_.isStreaming(); }
  void setDelegate(std::shared_ptr<MachManagerDelegate> delegate) override { r_.setDelegate(std::move(delegate)); }

  std::uint64_t framesOffered() const { return offered_.load(); }
  std::uint64_t framesSent() const { return sent_.load(); }
  std::uint64_t framesBusy() const { return busy_.load(); }

 private:
  MachManager& r_;
  std::atomic<std::uint64_t> offered_{0}, sent_{0}, busy_{0};
};
