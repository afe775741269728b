/*
 * Opens the microphone array through the connector and turns its two-byte answers into integers.
 * An open must come first, because a read without a handle gives 0, which a caller cannot tell
 * from a real zero. Reads share the handle with opening and closing: they copy the pointer under
 * mutex_ and do the transfer after releasing it.
 */
#include "Manager/ReSpeakerManager.h"

#include <array>
#include <optional>

#include "Manager/StandardCameraControlLog.h"
#include "usb/LibusbConnector.h"

namespace {

std::mutex& SharedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<ReSpeakerManager::Dependencies>& SharedDependencies() {
  static std::optional<ReSpeakerManager::Dependencies> dependencies;
  return dependencies;
}

}  // namespace

ReSpeakerManager::ReSpeakerManager(Dependencies dependencies) : deps_(std::move(dependencies)) {
  // Null entries are filled in here, so the other methods use the connector and the log unchecked.
  if (!deps_.connector) deps_.connector = std::make_shared<LibusbConnector>();
  if (!deps_.log) deps_.log = std::make_shared<StandardCameraControlLog>();
}

ReSpeakerManager& ReSpeakerManager::shared() {
  std::lock_guard lock(SharedMutex());
  // Built once, from the dependencies stored at the first call; setting others later does not
  // change this instance.
  static ReSpeakerManager instance(SharedDependencies().value_or(Dependencies{}));
  return instance;
}

void ReSpeakerManager::setSharedDependencies(Dependencies dependencies) {
  std::lock_guard lock(SharedMutex());
  SharedDependencies() = std::move(dependencies);
}

// Low 0x0E with high 1 gives 14 + 256 = 270; a high byte of 2 adds nothing.
int ReSpeakerManager::decodeValue(std::uint8_t low, std::uint8_t high) { return low + (high == 1 ? 256 : 0); }

bool ReSpeakerManager::checkRespeaker() {
  int result = openUSBFromVID(kVendorId, kProductId);
  // Locked only now, because openUSBFromVID takes the same non-recursive mutex.
  std::lock_guard lock(mutex_);
  status_ = static_cast<std::uint64_t>(result);
  if (result == 1) deps_.log->system("Can't open libusb");
  if (result == 2) deps_.log->system("Error enumerating devices");
  return result == 0 && respeaker_device_ != nullptr;
}

int ReSpeakerManager::openUSBFromVID(std::uint16_t vid, std::uint16_t pid) {
  // Declared before the lock, so it is destroyed after the unlock and a last reference closes with
  // mutex_ free.
  std::shared_ptr<UvcTransport> previous;
  std::lock_guard lock(mutex_);
  previous = std::move(respeaker_device_);  // closed once no read still uses it
  UsbOpenOutcome outcome = deps_.connector->Open({vid, pid, {}});
  if (outcome.code != UsbOpenOutcome::kListed) return outcome.code;
  if (outcome.descriptorFailed) deps_.log->print("Failed to get device descriptor");
  respeaker_device_ = std::move(outcome.transport);
  return 0;
}

int ReSpeakerManager::read(std::uint16_t value, std::uint16_t index) {
  std::shared_ptr<UvcTransport> device;
  {
    std::lock_guard lock(mutex_);
    device = respeaker_device_;
  }
  if (!device) return 0;
  std::array<std::uint8_t, 8> answer{};
  UsbSetup setup{0xC0, 0, value, index};
  int result = device->Control(setup, answer, kReadTimeout);
  if (result < 0) return 0;
  // Only the bytes received count; the rest of the cleared buffer reads as zero.
  std::uint8_t low = result > 0 ? answer[0] : 0;
  std::uint8_t high = result > 1 ? answer[1] : 0;
  return decodeValue(low, high);
}

int ReSpeakerManager::getVoice() { return read(0xE0, 0x13); }
int ReSpeakerManager::getDoaAngle() { return read(0xC0, 0x15); }

void ReSpeakerManager::getDoaAngleFormat(const std::function<void(int voice, int angle)>& complete) {
  // Two separate transfers, so voice and angle come from slightly different moments.
  int voice = getVoice();
  int angle = getDoaAngle();
  if (complete) complete(voice, angle);
}

void ReSpeakerManager::disconnected() {
  std::lock_guard lock(mutex_);
  respeaker_device_.reset();
}

std::uint64_t ReSpeakerManager::status() const { std::lock_guard l(mutex_); return status_; }
bool ReSpeakerManager::isOpen() const { std::lock_guard l(mutex_); return respeaker_device_ != nullptr; }
