#pragma once

#include <cstdint>

// What the relay client tells the main window. The window keeps the output size
// (outputWidth x outputHeight) and redraws; the client has already taken a new size for itself.
class MachManagerDelegate {
 public:
  virtual ~MachManagerDelegate() = default;
  // Whether a virtual camera receives the frames. On the main queue.
  virtual void streamStateDidChange(bool streaming) = 0;
  // A virtual camera asked for this output size (already checked: positive, even, at most
  // 3840 x 2160). On the relay connection's thread: post the window's work to the main queue.
  virtual void resolutionDidChange(std::int32_t width, std::int32_t height) = 0;
};
