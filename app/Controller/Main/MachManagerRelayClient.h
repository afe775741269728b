#pragma once

#include "MainWindowPorts.h"
#include "Manager/MachManager.h"

// The window's relay calls on the application's relay client.
class MachManagerRelayClient final : public main_window::RelayClient {
 public:
  explicit MachManagerRelayClient(MachManager& relay) : r_(relay) {}
  // A frame the relay cannot take now is dropped, as the client promises.
  void pushFrame(const std::shared_ptr<PixelBuffer>& frame) override { (void)r_.pushFrame(frame); }
  bool isStreaming() const override { return r_.isStreaming(); }
  void setDelegate(std::shared_ptr<MachManagerDelegate> delegate) override { r_.setDelegate(std::move(delegate)); }

 private:
  MachManager& r_;
};
