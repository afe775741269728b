#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HIDDevice.h"

class HIDComm;

// How the driver reports devices and hands answers on. Every call comes on the HID thread.
class HIDDriverDelegate {
 public:
  virtual ~HIDDriverDelegate() = default;
  virtual void delegateConnect(const HIDDevice& device) = 0;
  virtual void delegateDisconnect(const std::string& id) = 0;

  // The device commands go to, if any.
  virtual std::shared_ptr<HIDComm> connectedComm() const = 0;
  // Runs the update step of the current state once, then again without an answer for as long
  // as the state keeps changing.
  virtual void handleAnswer(std::vector<std::uint8_t> answer) = 0;
};
