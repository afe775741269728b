#include "EffectsPass.h"

#include "EffectView.h"
#include "MetalContext.h"
#include "MetalManager.h"

namespace {

// Puts the hub's frame where the effects pass reads it and runs the pass.
class MetalBridge final : public EffectSubscriber {
 public:
  explicit MetalBridge(MetalManager& manager) : manager_(manager) {}
  void onFrame(const std::shared_ptr<PixelBuffer>& frame) override {
    manager_.setPixelBuffer(frame);
    manager_.notifySubscribers();
  }

 private:
  MetalManager& manager_;
};

}  // namespace

struct EffectsPass::Views {
  std::shared_ptr<MetalBridge> bridge = std::make_shared<MetalBridge>(MetalManager::shared());
  std::shared_ptr<EffectView> effects;
};

EffectsPass::EffectsPass() : views_(std::make_unique<Views>()) {}

// The manager outlives the pass: what the pass put there goes with it, so that a later pass in
// this process subscribes and no view draws this one's last picture.
EffectsPass::~EffectsPass() {
  MetalManager& manager = MetalManager::shared();
  if (views_->effects) manager.unsubscribe(*views_->effects);
  manager.setPixelBuffer(nullptr);
  manager.setEffectTexture(nullptr);
}

std::shared_ptr<EffectSubscriber> EffectsPass::effectSubscriber() const { return views_->bridge; }

void EffectsPass::createEffectView() {
  if (!views_->effects) views_->effects = EffectView::create(MetalManager::shared(), MetalContext::shared().effectsQueue());
}
