#pragma once

#include "Controller/MachManagerInterface.h"
#include "Manager/MachManager.h"

// The relay client's stream state as the launch screen asks for it. The client outlives it.
class LaunchRelayState final : public MachManagerInterface {
 public:
  explicit LaunchRelayState(const MachManager& relay) : relay_(relay) {}
  bool isStreaming() const override { return relay_.isStreaming(); }

 private:
  const MachManager& relay_;
};
