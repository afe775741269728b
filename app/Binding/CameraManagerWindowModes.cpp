/*
 * Gives the window int and string copies of the manager's frame rates and device list, and
 * forwards the remaining calls. The constructor first seeds each copy with the current value and
 * then has it follow the source. Writing to a copy doesn't reach the manager.
 */
#include "Binding/CameraManagerWindowModes.h"

#include <limits>

#include "Manager/CameraManager.h"
#include "Manager/USBManager.h"

namespace {

// Narrows by saturating instead of wrapping: 3,000,000,000 becomes 2,147,483,647 where int has 32
// bits, while a rate such as 30 passes unchanged.
int Clamped(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

std::vector<std::string> Names(const std::vector<CaptureDevice>& devices) {
  std::vector<std::string> names;
  names.reserve(devices.size());
  for (const auto& device : devices) names.push_back(device.localizedName);
  return names;
}

// Copies every new value of `from` into `to`, converted.
template <typename From, typename To, typename Convert>
void follow(const std::shared_ptr<Observable<From>>& from, const std::shared_ptr<Observable<To>>& to, Convert convert) {
  // The closure stays registered with the manager's observable and may outlast this adapter.
  // Holding the target weakly lets the copy be freed, after which new values are ignored.
  std::weak_ptr<Observable<To>> weak = to;
  from->addValueChanged([weak, convert](From value) {
    if (auto target = weak.lock()) target->setValue(convert(value));
  });
}

}  // namespace

CameraManagerWindowModes::CameraManagerWindowModes(CameraManager& camera, USBManager& usb, MainQueue& mainQueue,
                                                   OutputSize outputSize)
    : camera_(camera),
      usb_(usb),
      outputSize_(std::move(outputSize)),
      fps_(Observable<int>::create(mainQueue, Clamped(camera.FPS->value()))),
      ketrelFps_(Observable<int>::create(mainQueue, Clamped(camera.ketrelFPS->value()))),
      devices_(Observable<std::vector<std::string>>::create(mainQueue, Names(camera.cameraDevices->value()))) {
  follow(camera.FPS, fps_, Clamped);
  follow(camera.ketrelFPS, ketrelFps_, Clamped);
  follow(camera.cameraDevices, devices_, Names);
}

void CameraManagerWindowModes::connectCamera() { camera_.connectCamera(); }
bool CameraManagerWindowModes::isConnected() const { return camera_.connectMode->value() == ConnectMode::connected; }

CameraFormat CameraManagerWindowModes::cameraFormat() const { return camera_.cameraFormat(); }

bool CameraManagerWindowModes::is360Camera() const { return camera_.is360Camera(); }

void CameraManagerWindowModes::setResolutionChange(bool changed) {
  // A false flag is not passed on, so it leaves the manager's resolution as it was. The
  // outputSize_ test matters because calling an empty std::function throws.
  if (!changed || !outputSize_) return;
  const auto [width, height] = outputSize_();
  camera_.setOutputResolution(width, height);
}

std::string CameraManagerWindowModes::firmwareVersion() const { return usb_.firmwareVersion(); }
std::shared_ptr<Observable<bool>> CameraManagerWindowModes::inReading() { return camera_.inReading; }
std::shared_ptr<Observable<std::string>> CameraManagerWindowModes::currentDeviceName() {
  return camera_.currentDeviceName;
}
