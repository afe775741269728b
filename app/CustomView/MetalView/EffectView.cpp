/*
 * Filters each announced camera frame together with the previous result, and keeps the new result
 * for the next pass. The semaphore serialises whole passes, while the mutex guards just the short
 * reads and writes of the kept state, so readers do not wait for the kernel.
 */
#include "EffectView.h"

namespace {

// PixelBuffer::Create reports no code of its own.
constexpr const char* kCreateFailed = "Error: could not create resized pixel buffer: -1";

// Gives the semaphore back on every way out of a pass, including the early returns; a missed
// release would block the next pass forever.
class LockRelease {
 public:
  explicit LockRelease(std::binary_semaphore& lock) : lock_(lock) {}
  ~LockRelease() { lock_.release(); }
  LockRelease(const LockRelease&) = delete;
  LockRelease& operator=(const LockRelease&) = delete;

 private:
  std::binary_semaphore& lock_;
};

}  // namespace

// Subscribing can't move into the constructor: weak_from_this yields an empty pointer until a
// shared_ptr owns the object.
std::shared_ptr<EffectView> EffectView::create(MetalManager& manager, WorkerPool& queue, RenderLog& log) {
  auto view = std::make_shared<EffectView>(manager, queue, log);
  view->setupMetal();
  return view;
}

EffectView::EffectView(MetalManager& manager, WorkerPool& queue, RenderLog& log)
    : manager_(manager), log_(log), kernel_(queue) {}

void EffectView::setupMetal() {
  std::weak_ptr<EffectView> weak = weak_from_this();
  // The subscription does not keep the view alive, but a successful lock() does so until the pass
  // ends.
  manager_.subscribe(*this, [weak] {
    if (auto view = weak.lock()) view->applyEffects();
  });
}

bool EffectView::preparePools(int width, int height) {
  if (!output_pool_ || output_pool_->width() != width || output_pool_->height() != height)
    output_pool_ = std::make_unique<PixelBufferPool>(PixelFormat::NV12FullRange, width, height);
  return true;
}

void EffectView::applyEffects() {
  const std::shared_ptr<const PixelBuffer> imagePixel = manager_.pixelBuffer();
  if (!imagePixel) return;
  lock_.acquire();
  LockRelease release(lock_);

  if (imagePixel->format() != PixelFormat::NV12FullRange || imagePixel->plane(0).empty() ||
      imagePixel->plane(1).empty()) {
    log_.warning("y_texture and uv_texture is nil");
    return;
  }
  const int width = imagePixel->width();
  const int height = imagePixel->height();
  preparePools(width, height);
  std::shared_ptr<PixelBuffer> ref_imagePixel = output_pool_->Obtain();
  if (!ref_imagePixel) {
    log_.error(kCreateFailed);
    log_.warning("ref_imagePixel is nil");
    return;
  }

  // Settings are read once, so a change made during the pass can't separate the kernel's mirror
  // value from the one stored with its output.
  const EffectProperty property{manager_.brightness.load(), manager_.gamma.load(), manager_.denoise.load(),
                                static_cast<float>(width), static_cast<float>(height), manager_.mirror.load()};
  const EffectParams params{property.brightness, property.gamma, property.denoise, property.mirror};

  std::shared_ptr<PixelBuffer> reference;
  bool referenceMirror = false;
  {
    std::lock_guard lock(state_mutex_);
    reference = effects_pixel_buffer_;
    referenceMirror = reference_mirror_;
  }
  // The effect picture is published from the second frame on.
  if (!reference) log_.warning("effectsPixelBuffer is nil");
  const bool usable = reference && reference->width() == width && reference->height() == height &&
                      referenceMirror == property.mirror;
  const Nv12View input = Nv12ViewOf(*imagePixel);
  Nv12View referenceView;
  if (usable) referenceView = Nv12ViewOf(*reference);
  const MutableNv12View output = MutableNv12ViewOf(*ref_imagePixel);

  // A failed run leaves the old reference and its properties in place.
  if (!kernel_.run(params, input, usable ? &referenceView : nullptr, output)) return;
  ref_imagePixel->setSequence(imagePixel->sequence());
  // Tests for a previous output, not a usable one, so a frame after a size or mirror change is
  // still published. The sequence is set beforehand, and the pointer is moved away only
  // afterwards.
  if (reference) manager_.setEffectTexture(ref_imagePixel);
  std::lock_guard lock(state_mutex_);
  effects_pixel_buffer_ = std::move(ref_imagePixel);
  reference_mirror_ = property.mirror;
  last_property_ = property;
}

EffectProperty EffectView::lastProperty() const {
  std::lock_guard lock(state_mutex_);
  return last_property_;
}

std::shared_ptr<const PixelBuffer> EffectView::effectsPixelBuffer() const {
  std::lock_guard lock(state_mutex_);
  return effects_pixel_buffer_;
}
