#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeinfo>

#include "video/PixelBuffer.h"

struct SizeF {
  double width = 0.0;
  double height = 0.0;
  bool operator==(const SizeF&) const = default;
};

// The filter the output regions carry; nothing changes it from (None, 0.25).
enum class EffectMode : int { None = 0 };

struct Effect {
  EffectMode mode = EffectMode::None;
  float value = 0.25f;
};

// The meeting point of the frame road, the effects pass, the layout views, the control boards
// and the main window.
//
// Threads: `pixelBuffer` and notifySubscribers() belong to the frame road's thread (capture or
// file player); the effects pass runs there. `brightness`, `gamma`, `denoise` and `mirror` are
// written on the main thread and read once per pass, so they are atomics. The effect image is
// published whole: effectTexture() hands out the last completed image, which its writer never
// touches again, so a reader on another thread always sees one whole frame. Sizes, `isBusy`,
// `effect`, `enableEffect` and `vxdPixelBuffer` are main-thread fields.
class MetalManager {
 public:
  using Handler = std::function<void()>;

  MetalManager() = default;
  MetalManager(const MetalManager&) = delete;
  MetalManager& operator=(const MetalManager&) = delete;
  // Made by the first caller, never released.
  static MetalManager& shared();

  // Keyed by the object's run-time class: a second object of the same class keeps the first
  // handler. The handler should hold its object weakly. Must not be called from a handler.
  template <typename T>
  void subscribe(const T& object, Handler handler) {
    subscribeClass(typeid(object).name(), &object, std::move(handler));
  }
  // Takes the object's handler away, so that a later object of its class can subscribe (this
  // manager outlives whoever subscribed). Another object's handler stays. Waits for a pass
  // under way; must not be called from a handler.
  template <typename T>
  void unsubscribe(const T& object) {
    unsubscribeClass(typeid(object).name(), &object);
  }
  // Calls every handler once, on this thread, and returns when the last one has returned.
  void notifySubscribers();
  std::size_t subscriberCount() const;

  // The latest camera or player frame (NV12), set by the frame road before it notifies.
  std::shared_ptr<const PixelBuffer> pixelBuffer() const;
  void setPixelBuffer(std::shared_ptr<const PixelBuffer> frame);

  // The last completed effect picture (NV12 at the frame's size, the effects pass's output);
  // null before the first one. The views convert what they draw from it.
  std::shared_ptr<const PixelBuffer> effectTexture() const;
  void setEffectTexture(std::shared_ptr<const PixelBuffer> image);

  SizeF controlSize{1280.0, 238.0};
  SizeF navigatorSize{1280.0, 720.0};
  std::atomic<float> brightness{0.0f};
  std::atomic<float> gamma{1.1f};
  // One scale, 0 to 1, for every writer.
  std::atomic<float> denoise{0.0f};
  std::atomic<bool> mirror{false};
  bool isBusy = false;
  bool enableEffect = false;
  Effect effect;
  // The last navigator read-back, BGRA at the navigator size.
  std::shared_ptr<PixelBuffer> vxdPixelBuffer;
  // The 1920-wide engine copy has no reader and is never made; kept so its absence is visible.
  std::shared_ptr<PixelBuffer> ketrelBuffer;

 private:
  struct Subscriber {
    const void* object;
    Handler handler;
  };
  void subscribeClass(const std::string& className, const void* object, Handler handler);
  void unsubscribeClass(const std::string& className, const void* object);

  mutable std::shared_mutex subscribers_mutex_;
  std::map<std::string, Subscriber> sbuDic_;
  mutable std::mutex frames_mutex_;
  std::shared_ptr<const PixelBuffer> pixel_buffer_;
  std::shared_ptr<const PixelBuffer> effect_texture_;
};
