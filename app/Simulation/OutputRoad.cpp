#include "OutputRoad.h"

#include "EffectView.h"
#include "LayoutView.h"
#include "LayoutViewWidget.h"
#include "Manager/MachManager.h"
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

struct OutputRoad::Views {
  explicit Views(std::filesystem::path resourceDir)
      : navigator(MetalManager::shared(), MetalContext::shared().layoutQueue(), std::move(resourceDir)),
        bridge(std::make_shared<MetalBridge>(MetalManager::shared())) {
    navigator.mode = LayoutMode::navigator;
  }
  LayoutView navigator;
  std::shared_ptr<MetalBridge> bridge;
  std::shared_ptr<EffectView> effects;
  LayoutViewWidget* widget = nullptr;  // owned by its parent
};

OutputRoad::OutputRoad(std::filesystem::path resourceDir, MachManager* relay)
    : views_(std::make_unique<Views>(std::move(resourceDir))), relay_(relay) {}

OutputRoad::~OutputRoad() = default;

std::shared_ptr<EffectSubscriber> OutputRoad::effectSubscriber() const { return views_->bridge; }

void OutputRoad::createEffectView() {
  if (!views_->effects) views_->effects = EffectView::create(MetalManager::shared(), MetalContext::shared().effectsQueue());
}

void OutputRoad::showRegions(const std::vector<KetrelRoiPair>& pairs) {
  LayoutView& view = views_->navigator;
  view.roiPairList = pairs;
  if (views_->widget) {
    views_->widget->refresh();
  } else {
    view.refresh();
  }
  // The navigator view reads its picture back into vxdPixelBuffer as it draws; a result that
  // draws nothing (an empty list) leaves the last picture there, so the stream does not stall.
  auto picture = MetalManager::shared().vxdPixelBuffer;
  if (!picture) return;
  composed_.fetch_add(1);
  if (!relay_) return;
  const auto result = relay_->pushFrame(picture);
  if (result == MachManager::PushResult::Sent) pushed_.fetch_add(1);
  if (result == MachManager::PushResult::Busy) busy_.fetch_add(1);
}

QWidget* OutputRoad::makeWidget(QWidget* parent) {
  views_->widget = new LayoutViewWidget(views_->navigator, parent);
  return views_->widget;
}
