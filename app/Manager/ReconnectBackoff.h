#pragma once

#include <chrono>

// Delays between attempts to reach the relay again: `first`, doubling, never above `longest`;
// reset() after a successful registration starts again at `first`.
class ReconnectBackoff {
 public:
  ReconnectBackoff() : ReconnectBackoff(std::chrono::milliseconds{250}, std::chrono::milliseconds{8000}) {}
  ReconnectBackoff(std::chrono::milliseconds first,
                   std::chrono::milliseconds longest);

  // The delay before the next attempt; each call lengthens the following one.
  std::chrono::milliseconds next();
  void reset();

 private:
  std::chrono::milliseconds first_;
  std::chrono::milliseconds longest_;
  std::chrono::milliseconds upcoming_;
};
