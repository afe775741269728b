#pragma once

// What the launch screen asks of the relay client.
class MachManagerInterface {
 public:
  virtual ~MachManagerInterface() = default;
  // A virtual camera receives the frames now.
  virtual bool isStreaming() const = 0;
};
