/*
 * Keeps the subscriber map and the two frame pointers under separate locks. Handlers run while the
 * subscriber lock is held, yet can still fetch and publish frames, because those calls take only
 * the frame mutex.
 */
#include "MetalManager.h"

MetalManager& MetalManager::shared() {
  static MetalManager manager;
  return manager;
}

void MetalManager::subscribeClass(const std::string& className, const void* object, Handler handler) {
  std::unique_lock lock(subscribers_mutex_);
  sbuDic_.try_emplace(className, Subscriber{object, std::move(handler)});
}

void MetalManager::unsubscribeClass(const std::string& className, const void* object) {
  std::unique_lock lock(subscribers_mutex_);
  if (const auto found = sbuDic_.find(className); found != sbuDic_.end() && found->second.object == object)
    sbuDic_.erase(found);
}

void MetalManager::notifySubscribers() {
  // Held for the whole pass, so a handler that subscribed or unsubscribed would wait for its own
  // thread. Handlers run in the order of their class names, not of subscription.
  std::shared_lock lock(subscribers_mutex_);
  for (auto& [name, subscriber] : sbuDic_)
    if (subscriber.handler) subscriber.handler();
}

std::size_t MetalManager::subscriberCount() const {
  std::shared_lock lock(subscribers_mutex_);
  return sbuDic_.size();
}

std::shared_ptr<const PixelBuffer> MetalManager::pixelBuffer() const {
  std::lock_guard lock(frames_mutex_);
  // The copy made under the lock adds a reference, so the reader's frame survives its replacement.
  return pixel_buffer_;
}

void MetalManager::setPixelBuffer(std::shared_ptr<const PixelBuffer> frame) {
  std::lock_guard lock(frames_mutex_);
  pixel_buffer_ = std::move(frame);
}

std::shared_ptr<const PixelBuffer> MetalManager::effectTexture() const {
  std::lock_guard lock(frames_mutex_);
  return effect_texture_;
}

void MetalManager::setEffectTexture(std::shared_ptr<const PixelBuffer> image) {
  std::shared_ptr<const PixelBuffer> old;
  {
    std::lock_guard lock(frames_mutex_);
    old = std::move(effect_texture_);
    effect_texture_ = std::move(image);
  }
  // `old` goes back to its pool outside the lock.
}
