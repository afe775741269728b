#include "CameraManagerWindowView.h"

#include <algorithm>

#include "Manager/CameraManager.h"
#include "Manager/KetrelVisionService.h"
#include "Manager/USBManager.h"

namespace {

// Stands in while the manager holds no engine service: every call answers nothing.
class SilentVisionService final : public main_window::VisionService {
 public:
  void enableSmallVideoWindow(bool) override {}
  void enableDrawRefLine(bool) override {}
  void enableDrawRect(bool) override {}
  void StartIgnoreAreaEditing() override {}
  void EndIgnoreAreaEditing(bool) override {}
  void setMirror(bool) override {}
  void setDatumPoint() override {}
  void setContentOffset(std::int32_t) override {}
  void ClearAllRect() override {}
};

// Both registrations of the manager carry this class's name.
struct MainWindowBinding {};

}  // namespace

struct CameraManagerWindowView::State {
  std::map<std::string, RoiHandler> roiHandlers;
  std::map<std::string, std::function<void()>> displayHandlers;
};

CameraManagerWindowView::CameraManagerWindowView(CameraManager& camera, USBManager& usb)
    : camera_(camera), usb_(usb), state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  camera.addRoiObserver(MainWindowBinding{}, [weak](const std::vector<KetrelRoiPair>& output,
                                                    const std::vector<KetrelRoiPair>& small) {
    auto state = weak.lock();
    if (!state) return;
    for (auto& [name, handler] : state->roiHandlers) handler(output, small);
  });
  camera.addDisplayModeObserver(MainWindowBinding{}, [weak] {
    auto state = weak.lock();
    if (!state) return;
    for (auto& [name, handler] : state->displayHandlers) handler();
  });
}

CameraManagerWindowView::~CameraManagerWindowView() = default;

Observable<ConnectMode>& CameraManagerWindowView::connectMode() { return *camera_.connectMode; }
Observable<Display>& CameraManagerWindowView::displayMode() { return *camera_.displayMode; }
Observable<bool>& CameraManagerWindowView::isSpeakerConnect() { return *camera_.isSpeakerConnect; }
Observable<bool>& CameraManagerWindowView::isAutoTracking() { return *camera_.isAutoTracking; }
Observable<bool>& CameraManagerWindowView::isFaceAutoDetect() { return *camera_.isFaceAutoDetect; }
Observable<VerticalFovMode>& CameraManagerWindowView::verticalFov() { return *camera_.verticalFov; }

void CameraManagerWindowView::addRoiObserver(const std::string& className, RoiHandler handler) {
  state_->roiHandlers.try_emplace(className, std::move(handler));
}

void CameraManagerWindowView::addDisplayModeObserver(const std::string& className, std::function<void()> handler) {
  state_->displayHandlers.try_emplace(className, std::move(handler));
}

CameraFormat CameraManagerWindowView::cameraFormat() const { return camera_.cameraFormat(); }

bool CameraManagerWindowView::is360Camera() const { return camera_.is360Camera(); }
Projection CameraManagerWindowView::projection() const { return camera_.projection(); }

std::uint16_t CameraManagerWindowView::apiVersion() const {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(usb_.api_version(), 0, 0xffff));
}

main_window::VisionService& CameraManagerWindowView::manager() {
  auto service = camera_.manager();
  if (!vision_ || service != boundService_) {
    boundService_ = service;
    if (auto* engine = dynamic_cast<KetrelVisionService*>(service.get())) {
      vision_ = std::make_unique<MainWindowVisionService>(engine->facade());
    } else {
      vision_ = std::make_unique<SilentVisionService>();
    }
  }
  return *vision_;
}

void CameraManagerWindowView::connectCamera() { camera_.connectCamera(); }
std::string CameraManagerWindowView::firmwareVersion() const { return usb_.firmwareVersion(); }
std::string CameraManagerWindowView::vendorId() const { return usb_.vendor_id(); }
std::string CameraManagerWindowView::productId() const { return usb_.product_id(); }
