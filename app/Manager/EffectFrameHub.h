#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "video/PixelBuffer.h"

// Receives every frame that reaches the effects pass, on the frame's own thread (the capture
// queue or the file source's), synchronously and before the vision service sees it.
class EffectSubscriber {
 public:
  virtual ~EffectSubscriber() = default;
  virtual void onFrame(const std::shared_ptr<PixelBuffer>& frame) = 0;
};

// The current-frame slot and the effect subscribers: the camera manager puts each frame in the
// slot and then notifies every subscriber still alive, in registration order. Safe from any
// thread; subscribers are held weakly and are not called under the hub's lock.
class EffectFrameHub {
 public:
  void addSubscriber(const std::shared_ptr<EffectSubscriber>& subscriber);
  void setPixelBuffer(std::shared_ptr<PixelBuffer> frame);
  std::shared_ptr<PixelBuffer> pixelBuffer() const;
  void notifySubscribers();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<PixelBuffer> pixelBuffer_;
  std::vector<std::weak_ptr<EffectSubscriber>> subscribers_;
};
