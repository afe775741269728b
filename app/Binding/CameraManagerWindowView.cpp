/*
 * Joins the main window to the camera and USB managers. The constructor registers one region
 * closure and one display-mode closure with the camera manager, and each fans out to the handlers
 * the window has added under class names. Handlers may therefore be added at any time after
 * construction. The other calls read or forward directly.
 */
#include "CameraManagerWindowView.h"

#include <algorithm>

#include "Manager/CameraManager.h"
#include "Manager/USBManager.h"

namespace {

// Both registrations of the manager carry this class's name.
struct MainWindowBinding {};

}  // namespace

// Kept apart from the view so that the manager's closures can hold it weakly: once the view is
// gone they find nothing and return. The maps are sorted, so handlers run in order of class name
// and not in the order they were added.
struct CameraManagerWindowView::State {
  std::map<std::string, RoiHandler> roiHandlers;
  std::map<std::string, std::function<void()>> displayHandlers;
};

CameraManagerWindowView::CameraManagerWindowView(CameraManager& camera, USBManager& usb)
    : camera_(camera), usb_(usb), state_(std::make_shared<State>()) {
  std::weak_ptr<State> weak = state_;
  camera.addRoiObserver(MainWindowBinding{}, [weak](const std::vector<KetrelRoiPair>& output,
                                                    const std::vector<KetrelRoiPair>& small) {
    // Besides testing that the view still exists, the lock keeps the handler maps alive until the
    // loop ends, even if a handler destroys the view.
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
  // try_emplace keeps the first handler for a name; adding another under the same name changes
  // nothing.
  state_->roiHandlers.try_emplace(className, std::move(handler));
}

void CameraManagerWindowView::addDisplayModeObserver(const std::string& className, std::function<void()> handler) {
  // Here too the first handler under a name stays.
  state_->displayHandlers.try_emplace(className, std::move(handler));
}

CameraFormat CameraManagerWindowView::cameraFormat() const { return camera_.cameraFormat(); }

bool CameraManagerWindowView::is360Camera() const { return camera_.is360Camera(); }
Projection CameraManagerWindowView::projection() const { return camera_.projection(); }

std::uint16_t CameraManagerWindowView::apiVersion() const {
  // Clamped before narrowing, since a plain cast would wrap: 70000 gives 65535 here and not 4464,
  // and -1 gives 0.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(usb_.api_version(), 0, 0xffff));
}

std::shared_ptr<IVisionService> CameraManagerWindowView::manager() { return camera_.manager(); }

void CameraManagerWindowView::connectCamera() { camera_.connectCamera(); }
std::string CameraManagerWindowView::firmwareVersion() const { return usb_.firmwareVersion(); }
std::string CameraManagerWindowView::vendorId() const { return usb_.vendor_id(); }
std::string CameraManagerWindowView::productId() const { return usb_.product_id(); }
