#include "Manager/EffectFrameHub.h"

void EffectFrameHub::addSubscriber(const std::shared_ptr<EffectSubscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.push_back(subscriber);
}

void EffectFrameHub::setPixelBuffer(std::shared_ptr<PixelBuffer> frame) {
  std::lock_guard lock(mutex_);
  pixelBuffer_ = std::move(frame);
}

std::shared_ptr<PixelBuffer> EffectFrameHub::pixelBuffer() const {
  std::lock_guard lock(mutex_);
  return pixelBuffer_;
}

void EffectFrameHub::notifySubscribers() {
  std::shared_ptr<PixelBuffer> frame;
  std::vector<std::shared_ptr<EffectSubscriber>> alive;
  {
    std::lock_guard lock(mutex_);
    frame = pixelBuffer_;
    std::erase_if(subscribers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : subscribers_) {
      if (auto s = weak.lock()) alive.push_back(std::move(s));
    }
  }
  for (const auto& subscriber : alive) subscriber->onFrame(frame);
}
