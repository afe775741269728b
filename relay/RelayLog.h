#pragma once

#include <string>

// Where the relay's lines go: the system log in the daemon, a captured list in tests. Lines
// arrive whole, with their "[Tarrowin]: " prefix; write() is called from the relay's loop thread.
class RelayLog {
 public:
  virtual ~RelayLog() = default;
  virtual void write(const std::string& line) = 0;
};
