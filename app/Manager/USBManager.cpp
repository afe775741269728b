/*
 * Opens a USB camera and drives it with UVC control transfers for identity, capture mode, image
 * controls, direction and firmware update. Public calls take mutex_ and use the methods ending in
 * Locked, which pass their blocks through transferLocked and keep answers in cached fields. Image
 * control setters are queued in the background and answer on the main queue, while the range
 * getters work on the caller's thread. Order matters: open first, then getInfo, because the API
 * version selects block sizes and gates some features, and read a control's range before setting
 * it.
 */
#include "Manager/USBManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "Manager/BackgroundQueue.h"
#include "Manager/StandardCameraControlLog.h"
#include "usb/SystemV4l2Io.h"
#include "usb/V4l2Connector.h"

namespace {

// Sent as wIndex: UVC puts the unit id in the high byte and the interface in the low one, so
// 0x0300 addresses unit 3 on interface 0.
constexpr std::uint16_t kProcessingUnit = 0x0200;
constexpr std::uint16_t kExtensionUnit3 = 0x0300;
constexpr std::uint16_t kExtensionUnit4 = 0x0400;
// Sent as wValue, with the control selector in the high byte: 0x0B00 is selector 0x0B.
constexpr std::uint16_t kInfo = 0x0100, kCommand = 0x0200, kResolution = 0x0400, kUpdate = 0x0600,
                        kVerticalFov = 0x0800, kDirection = 0x0B00, kMachineId = 0x1200;
constexpr std::uint8_t kSetCur = 0x01, kGetCur = 0x81, kGetMin = 0x82, kGetMax = 0x83;
// A command block is 61 bytes: one length byte and this much text.
constexpr std::size_t kCommandText = 60;
// The answer when the API version is below 5 or the direction read fails.
constexpr DoaFormat kNoDoa{4, false, 0};

// Little-endian: the bytes 80 13 give 0x1380 = 4992.
std::uint16_t U16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
std::int32_t I32(const std::uint8_t* bytes) {
  // Widened to unsigned before shifting, so a top byte of 0x80 or more does not shift into the
  // sign bit of an int. Four FF bytes give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}
void PutU16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// ASCII text of a fixed field: up to its first zero byte or the whole field. Bytes outside
// ASCII become '?', so the texts stay valid wherever they are sent on (web requests, JSON).
std::string FieldText(const std::uint8_t* bytes, std::size_t field) {
  std::string text;
  for (std::size_t i = 0; i < field && bytes[i] != 0; ++i) {
    text.push_back(bytes[i] < 0x80 ? static_cast<char>(bytes[i]) : '?');
  }
  return text;
}

// The reply's first line with every "0x" taken out.
std::string FirstLineWithoutHexPrefix(const std::string& reply) {
  // Without a line break find_first_of gives npos and substr takes the whole reply. "0x12 0xAB"
  // followed by a line break becomes "12 AB".
  std::string line = reply.substr(0, reply.find_first_of("\r\n"));
  std::string result;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "0x") == 0) {
      // Together with the loop's own increment this passes both characters of the prefix.
      ++i;
      continue;
    }
    result.push_back(line[i]);
  }
  return result;
}

// Guards the two shared slots below. As function statics they are built on first use, so callers
// do not depend on the initialisation order of globals.
std::mutex& SharedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<USBManager::Dependencies>& SharedDependencies() {
  static std::optional<USBManager::Dependencies> dependencies;
  return dependencies;
}
std::shared_ptr<USBManager>& SharedInstance() {
  static std::shared_ptr<USBManager> instance;
  return instance;
}

}  // namespace

namespace {

struct PuControl {
  const char* name;
  std::uint16_t control;  // wValue
};

// Indexed like ranges_: brightness, flicker, contrast, saturation, sharpness, gamma.
constexpr int kBrightness = 0, kFlicker = 1, kContrast = 2, kSaturation = 3, kSharpness = 4, kGamma = 5;
// A row's position must match its constant above: kFlicker = 1 picks "flicker" with 0x0500. Moving
// a row alone would send one control's values to another and mix up the cached ranges.
constexpr PuControl kControls[] = {{"brightness", 0x0200}, {"flicker", 0x0500},   {"contrast", 0x0300},
                                   {"saturation", 0x0700}, {"sharpness", 0x0800}, {"gamma", 0x0900}};

}  // namespace

// Dependencies left null get working defaults here, so the rest of the class uses them without
// checking.
USBManager::USBManager(Dependencies dependencies) : deps_(std::move(dependencies)) {
  if (!deps_.connector) deps_.connector = std::make_shared<V4l2Connector>(std::make_shared<SystemV4l2Io>());
  if (!deps_.backgroundQueue) deps_.backgroundQueue = std::make_shared<BackgroundQueue>("com.corvalle.usb");
  if (!deps_.mainQueue) deps_.mainQueue = std::make_shared<BackgroundQueue>("com.corvalle.usb.done");
  if (!deps_.log) deps_.log = std::make_shared<StandardCameraControlLog>();
  if (!deps_.sleep) deps_.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
}

USBManager::~USBManager() = default;

// background() relies on weak_from_this(), which needs an object owned by a shared_ptr; this is
// where that ownership starts.
std::shared_ptr<USBManager> USBManager::create(Dependencies dependencies) {
  return std::shared_ptr<USBManager>(new USBManager(std::move(dependencies)));
}

std::shared_ptr<USBManager> USBManager::shared() {
  std::lock_guard lock(SharedMutex());
  auto& instance = SharedInstance();
  // The stored dependencies are read only when the instance is first made.
  if (!instance) instance = create(SharedDependencies().value_or(Dependencies{}));
  return instance;
}

// Has to run before the first shared() call to have an effect, since an existing instance keeps
// what it was built with.
void USBManager::setSharedDependencies(Dependencies dependencies) {
  std::lock_guard lock(SharedMutex());
  SharedDependencies() = std::move(dependencies);
}

void USBManager::print(const std::string& line) const { deps_.log->print(line); }

// Completions of queued work go through here, so they run on the main queue and not on the thread
// that did the transfer.
void USBManager::deliver(std::function<void()> work) { deps_.mainQueue->Post(std::move(work)); }

void USBManager::background(std::function<void(USBManager&)> work) {
  // Queued work holds only a weak pointer and does not keep the manager alive. If the manager is
  // gone when its turn comes, the work is dropped and its completion is not called; while work
  // runs, self keeps the manager alive.
  std::weak_ptr<USBManager> weak = weak_from_this();
  deps_.backgroundQueue->Post([weak, work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

// ---- Opening ----

int USBManager::openUSBFromVID(std::uint16_t vid, std::uint16_t pid) { return open({vid, pid, {}}); }

int USBManager::openUSBAtPath(std::uint16_t vid, std::uint16_t pid, const std::string& sysfsPath) {
  return open({vid, pid, sysfsPath});
}

int USBManager::open(const UsbDeviceQuery& query) {
  std::lock_guard lock(mutex_);
  // The ids belong to the previous camera, so they go even if the open below fails.
  machineId_.clear();
  chipId_.clear();
  camera_device_.reset();  // the previous handle is closed before the list is walked again
  UsbOpenOutcome outcome = deps_.connector->Open(query);
  if (outcome.code != UsbOpenOutcome::kListed) return outcome.code;
  if (outcome.descriptorFailed) print("[USBManager]Failed to get device descriptor");
  if (outcome.matched) {
    print(formatLine("[USBManager]Found target device %04x:%04x, open result = %d", query.vendorId,
                     query.productId, outcome.openResult));
  }
  // The transport can be empty although 0 is returned, as 0 only says the device list was read.
  // isConnect() tells whether a camera is open.
  camera_device_ = std::move(outcome.transport);
  vendor_id_ = formatLine("0x%04x", query.vendorId);
  product_id_ = formatLine("0x%04x", query.productId);
  print(formatLine("[USBManager]vendor_id = %s _product_id = %s", vendor_id_.c_str(), product_id_.c_str()));
  return 0;
}

// Waits for a transfer in progress, because transfers run with mutex_ held.
void USBManager::closeUSB() {
  std::lock_guard lock(mutex_);
  camera_device_.reset();
}

// ---- Transfer primitives ----

bool USBManager::transferLocked(TransferKind kind, std::uint8_t request, std::uint16_t control,
                                std::uint16_t index, std::span<std::uint8_t> argument, const char* reportFormat) {
  // The caller must hold mutex_, which keeps the handle from being closed during the transfer.
  // Without an open camera the answer is false and nothing is sent or printed.
  if (!camera_device_) return false;
  UsbSetup setup{kind == TransferKind::set ? uvc::kClassOut : uvc::kClassIn, request, control, index};
  int result;
  if (kind == TransferKind::get) {
    // The answer lands in a zeroed buffer and only the bytes received are kept, so a short
    // answer never leaves stale bytes behind.
    std::fill(argument.begin(), argument.end(), 0);
    std::vector<std::uint8_t> answer(argument.size(), 0);
    result = camera_device_->Control(setup, answer, kTransferTimeout);
    // If 8 of 28 bytes arrive, those 8 are copied and the other 20 stay zero. The min keeps the
    // copy inside the argument.
    if (result > 0) {
      std::copy_n(answer.begin(), std::min<std::size_t>(static_cast<std::size_t>(result), argument.size()),
                  argument.begin());
    }
  } else {
    result = camera_device_->Control(setup, argument, kTransferTimeout);
  }
  // Printed only when the caller gave a format and the printTransferResults setting is on.
  if (reportFormat && deps_.printTransferResults) print(formatLine(reportFormat, result));
  // Only a negative result fails; a short or empty answer counts as success with zeros in the
  // rest.
  return result >= 0;
}

// The request code comes from the caller, because image controls are asked for maximum and minimum
// as well as the current value.
bool USBManager::uvcLocked(TransferKind kind, std::uint8_t request, std::uint16_t control,
                           std::span<std::uint8_t, 8> argument) {
  return transferLocked(kind, request, control, kProcessingUnit, argument, "[USBManager]controlUVCWarp (ret: %d)");
}

bool USBManager::xuLocked(TransferKind kind, std::uint16_t control, std::uint16_t index,
                          std::span<std::uint8_t> argument) {
  // Transfers to other units, such as the machine id read on unit 4, are not reported.
  const char* report = index == kExtensionUnit3 ? "[USBManager]controlXUWarp (ret: %d)" : nullptr;
  return transferLocked(kind, kind == TransferKind::set ? kSetCur : kGetCur, control, index, argument, report);
}

// Takes the lock for outside callers; code that already holds mutex_ uses uvcLocked instead.
bool USBManager::controlUVCWarp(TransferKind kind, std::uint8_t request, std::uint16_t control,
                                std::span<std::uint8_t, 8> argument) {
  std::lock_guard lock(mutex_);
  return uvcLocked(kind, request, control, argument);
}

// Always addresses extension unit 3; the overload below lets the caller choose the unit.
bool USBManager::controlXUWarp(TransferKind kind, std::uint16_t control, std::span<std::uint8_t> argument) {
  std::lock_guard lock(mutex_);
  return xuLocked(kind, control, kExtensionUnit3, argument);
}

bool USBManager::controlXUWarp(TransferKind kind, std::uint16_t control, std::uint16_t index,
                               std::span<std::uint8_t> argument) {
  std::lock_guard lock(mutex_);
  return xuLocked(kind, control, index, argument);
}

// ---- Identity ----

void USBManager::getInfo() {
  // Held for the whole method, so version, firmware text and both ids are refreshed as one step.
  // That is why the Locked variants are called at the end.
  std::lock_guard lock(mutex_);
  if (!camera_device_) return;
  std::array<std::uint8_t, 28> answer{};
  // The 28 bytes are a two-byte API version and 26 bytes of firmware text. A failed read leaves
  // info_ as it was, and the two fields below are then derived from the earlier bytes.
  if (xuLocked(TransferKind::get, kInfo, kExtensionUnit3, answer)) info_ = answer;
  api_version_ = U16(info_.data());
  firmwareVersion_ = FieldText(info_.data() + 2, 26);
  getXuidLocked();
  getChipIdLocked();
}

std::string USBManager::getXuid() {
  std::lock_guard lock(mutex_);
  return getXuidLocked();
}

std::string USBManager::getXuidLocked() {
  // Cleared first, so a failed read gives an empty id and not the last one.
  machineId_.clear();
  std::array<std::uint8_t, 32> answer{};
  if (xuLocked(TransferKind::get, kMachineId, kExtensionUnit4, answer)) machineId_ = FieldText(answer.data(), 32);
  return machineId_;
}

bool USBManager::commandLocked(std::string_view command, std::uint8_t* replyLength, std::string* reply) {
  // Longer text would not fit the block, so it is refused before anything is sent.
  if (command.size() > kCommandText) return false;
  std::array<std::uint8_t, 61> block{};
  // For "devmem 0x1e6e2150 64" byte 0 is 20, bytes 1 to 20 hold the text and the remaining 40 are
  // zero.
  block[0] = static_cast<std::uint8_t>(command.size());
  std::copy(command.begin(), command.end(), block.begin() + 1);
  if (!xuLocked(TransferKind::set, kCommand, kExtensionUnit3, block)) return false;
  // The reply is fetched from the same control the command was written to. Both transfers happen
  // under one hold of mutex_, so no other command from this manager can come between them and
  // replace the reply.
  std::array<std::uint8_t, 61> answer{};
  if (!xuLocked(TransferKind::get, kCommand, kExtensionUnit3, answer)) return false;
  *replyLength = answer[0];
  *reply = FieldText(answer.data() + 1, kCommandText);
  return true;
}

std::string USBManager::getChipId() {
  std::lock_guard lock(mutex_);
  return getChipIdLocked();
}

std::string USBManager::getChipIdLocked() {
  // Stays empty when the command fails.
  chipId_.clear();
  std::uint8_t length = 0;
  std::string reply;
  // The command text runs on the camera's own command unit, never on this machine.
  if (commandLocked("devmem 0x1e6e2150 64", &length, &reply)) {
    print(formatLine("[USBManager]Get chip id (len: %d buf: %s)", length, reply.c_str()));
    chipId_ = FirstLineWithoutHexPrefix(reply);
  }
  return chipId_;
}

// Runs on the caller's thread and calls back before returning. A refused or failed command gives
// an empty string.
void USBManager::cmd(std::string_view command, const std::function<void(std::string)>& complete) {
  std::string result;
  {
    std::lock_guard lock(mutex_);
    std::uint8_t length = 0;
    std::string reply;
    // commandLocked would refuse this length too; testing it here gives the refusal its own log
    // line.
    if (command.size() > kCommandText) {
      print(formatLine("[USBManager]Cmd refused (len: %zu, at most 60)", command.size()));
    } else if (commandLocked(command, &length, &reply)) {
      print(formatLine("[USBManager]Cmd (len: %d buf: %s)", length, reply.c_str()));
      result = FirstLineWithoutHexPrefix(reply);
    }
  }
  // Called after the lock is released, so the callback may use the manager again.
  if (complete) complete(result);
}

// ---- Capture mode ----

CameraFormat USBManager::setResolution(std::uint16_t width, std::uint16_t height) {
  std::lock_guard lock(mutex_);
  return setResolutionLocked(width, height);
}

CameraFormat USBManager::setResolutionLocked(std::uint16_t width, std::uint16_t height) {
  // From API version 4 the block has 14 bytes, before that 8. The size must match in both
  // directions, so getInfo has to run before this.
  bool current = api_version_ >= 4;
  std::size_t size = current ? 14 : 8;
  // The span lies over resolution_ itself: only the first four bytes are replaced, and the rest
  // goes out as the last answer left it.
  std::span<std::uint8_t> block(resolution_.data(), size);
  PutU16(block.data(), width);
  PutU16(block.data() + 2, height);
  if (!xuLocked(TransferKind::set, kResolution, kExtensionUnit3, block)) {
    // A failure clears the cached width and height, so getProjectionInfo does not report a mode
    // the camera refused.
    PutU16(block.data(), 0);
    PutU16(block.data() + 2, 0);
    print(formatLine("[USBManager]Set resolution fail (width: %d height: %d)", width, height));
    return {};
  }
  print(formatLine("[USBManager]Set resolution success (width: %d height: %d)", width, height));
  std::array<std::uint8_t, 14> answer{};
  if (!xuLocked(TransferKind::get, kResolution, kExtensionUnit3, std::span(answer.data(), size))) {
    PutU16(block.data(), 0);
    PutU16(block.data() + 2, 0);
    print(current ? "[USBManager]Get (uvc_c4) camera format fail" : "[USBManager]Get (uvc_c4_old) camera format fail");
    return {};
  }
  // The whole array is replaced. With the 8-byte form the last six bytes come from the zeroed
  // buffer, not from an earlier answer.
  resolution_ = answer;
  const std::uint8_t* words = resolution_.data();
  CameraFormat format{U16(words), U16(words + 2), U16(words + 4), U16(words + 6), false};
  // Only the 14-byte answer carries the word at byte 10; older cameras leave the flag false.
  if (current) format.enableVFov = U16(words + 10) > format.vfov;
  return format;
}

// Finds the best mode by trying: each candidate is really set on the camera and judged by its
// answer, so the capture mode changes during the search. The transfers block the caller.
void USBManager::getCameraFormat(std::span<const CaptureFormatDescription> formats,
                                 const std::function<void(CameraFormat, std::optional<std::size_t>)>& complete) {
  if (!isConnect()) {
    complete({}, std::nullopt);
    return;
  }
  // Refreshes the API version, on which the block size in setResolution depends.
  getInfo();
  if (api_version() == 0) {
    complete({}, std::nullopt);
    return;
  }
  CameraFormat best;
  std::optional<std::size_t> bestFormat;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    const CaptureFormatDescription& format = formats[i];
    print(formatLine("[USBManager]formatName = %s", format.formatName.c_str()));
    if (format.formatName.find("MJPEG") == std::string::npos) continue;
    print(formatLine("[USBManager]Resolution w = %d h = %d", format.width, format.height));
    if (format.width != 4992 && format.width != 3840) continue;
    // Checked before the cast to 16 bits, where a height of 65536 would turn into 0.
    if (format.height <= 0 || format.height > std::numeric_limits<std::uint16_t>::max()) continue;
    CameraFormat answer = setResolution(static_cast<std::uint16_t>(format.width), static_cast<std::uint16_t>(format.height));
    // A mode the camera refused answers all zeros; it must not displace a mode it accepted.
    if (answer.width == 0 || answer.height == 0) continue;
    // The smallest vfov wins. best.vfov starts at 0, so the first accepted mode is taken; answers
    // of 70, 55 and 55 select the second, because an equal value does not displace an earlier one.
    if (best.vfov == 0 || answer.vfov < best.vfov) {
      best = answer;
      bestFormat = i;
      print(formatLine("[USBManager]### formatName = %s", format.formatName.c_str()));
    }
  }
  if (best.width != 0 && best.height != 0) {
    // After the loop the camera is still in the last mode it accepted, which need not be the best
    // one.
    setResolution(best.width, best.height);  // leave the camera in the chosen mode
    complete(best, bestFormat);
  } else {
    complete(best, std::nullopt);
  }
}

// Does no transfer: it hands out the seven 16-bit words cached by the last resolution change, or
// zeros without a camera. After an 8-byte answer words 4 to 6 are zero.
void USBManager::getProjectionInfo(const ProjectionBlock& complete) {
  int words[7] = {0, 0, 0, 0, 0, 0, 0};
  {
    std::lock_guard lock(mutex_);
    if (camera_device_) {
      for (int i = 0; i < 7; ++i) words[i] = U16(resolution_.data() + 2 * i);
    }
  }
  // The order differs from the block's: words 0 and 1, width and height, come last.
  complete(words[6], words[4], words[5], words[2], words[3], words[0], words[1]);
}

// ---- Image controls ----

void USBManager::getControl(int index, const RangeBlock& complete) {
  // Stays at its default values when no camera is open, and the callback is still called.
  ControlRange range;
  {
    std::lock_guard lock(mutex_);
    if (camera_device_) {
      const PuControl& control = kControls[index];
      ControlRange& stored = ranges_[index];
      std::array<std::uint8_t, 8> value{};
      bool ok = true;
      // A failed read leaves that field's earlier value in place and the remaining reads still
      // run; ok only selects the log line.
      auto read = [&](std::uint8_t request, std::int16_t& field) {
        if (uvcLocked(TransferKind::get, request, control.control, value)) {
          // The value is signed: the bytes C0 FF give 0xFFC0, which is -64.
          field = static_cast<std::int16_t>(U16(value.data()));
        } else {
          ok = false;
        }
      };
      // setControl scales its fraction between the maximum and minimum stored here, so a get has
      // to come before the first set.
      read(kGetMax, stored.max);
      read(kGetMin, stored.min);
      read(kGetCur, stored.cur);
      print(formatLine(ok ? "[USBManager]Get %s success (max: %d min: %d cur: %d)"
                          : "[USBManager]Get %s fail (max: %d min: %d cur: %d)",
                       control.name, stored.max, stored.min, stored.cur));
      range = stored;
    }
  }
  // Runs on the caller's thread with the lock released, using the copy taken above.
  if (complete) complete(range.cur, range.min, range.max);
}

// Logs the cached range at once, then queues the transfer and returns. The lock is released in
// between, so the queued part reads the range again.
void USBManager::setControl(int index, double fraction, DoneBlock complete) {
  {
    std::lock_guard lock(mutex_);
    const ControlRange& stored = ranges_[index];
    print(formatLine("[USBManager]Set %s (max: %d min: %d cur: %d)", kControls[index].name, stored.max, stored.min,
                     stored.cur));
  }
  background([index, fraction, complete = std::move(complete)](USBManager& self) {
    bool ok = false;
    {
      std::lock_guard lock(self.mutex_);
      const PuControl& control = kControls[index];
      ControlRange& stored = self.ranges_[index];
      // clamp lets a NaN through, and converting it to int would be undefined.
      if (std::isnan(fraction)) {
        self.print(formatLine("[USBManager]Set %s refused (value is not a number)", control.name));
      } else {
        // Held to 0..1 so the value stays inside the camera's range and its 16 bits.
        double held = std::clamp(fraction, 0.0, 1.0);
        // Computed as int because the distance between two 16-bit values can reach 65535.
        int span = static_cast<int>(stored.max) - static_cast<int>(stored.min);
        // With min -64, max 64 and a fraction of 0.75 the span is 128, the offset 96 and the value
        // 32. Fractions of a step are cut off.
        auto value = static_cast<std::int16_t>(stored.min + static_cast<int>(span * held));
        self.print(formatLine("[USBManager]Set %s (value: %d)", control.name, value));
        std::array<std::uint8_t, 8> argument{};
        // Negative values go out in two's complement: -32 is sent as E0 FF.
        PutU16(argument.data(), static_cast<std::uint16_t>(value));
        ok = self.uvcLocked(TransferKind::set, kSetCur, control.control, argument);
        // The cached value follows only an accepted write, so after a failure it still shows the
        // earlier setting.
        if (ok) {
          stored.cur = value;
          self.print(formatLine("[USBManager]Set %s success (max: %d min: %d cur: %d)", control.name, stored.max,
                                stored.min, stored.cur));
        }
      }
    }
    // Posted for refusals and failed transfers too, with false.
    self.deliver([complete, ok] { if (complete) complete(ok); });
  });
}

// The getters do three transfers on the calling thread and call back before they return.
void USBManager::getBrightness(const RangeBlock& complete) { getControl(kBrightness, complete); }
void USBManager::getFlicker(const RangeBlock& complete) { getControl(kFlicker, complete); }
void USBManager::getContrast(const RangeBlock& complete) { getControl(kContrast, complete); }
void USBManager::getSaturation(const RangeBlock& complete) { getControl(kSaturation, complete); }
void USBManager::getSharpness(const RangeBlock& complete) { getControl(kSharpness, complete); }
void USBManager::getGamma(const RangeBlock& complete) { getControl(kGamma, complete); }
// The setters take a fraction of the range, not a camera value, and return before the transfer.
void USBManager::setBrightness(double fraction, DoneBlock complete) { setControl(kBrightness, fraction, std::move(complete)); }
void USBManager::setContrast(double fraction, DoneBlock complete) { setControl(kContrast, fraction, std::move(complete)); }
void USBManager::setSaturation(double fraction, DoneBlock complete) { setControl(kSaturation, fraction, std::move(complete)); }
void USBManager::setSharpness(double fraction, DoneBlock complete) { setControl(kSharpness, fraction, std::move(complete)); }
void USBManager::setGamma(double fraction, DoneBlock complete) { setControl(kGamma, fraction, std::move(complete)); }

void USBManager::setFlicker(int mode, DoneBlock complete) {
  background([mode, complete = std::move(complete)](USBManager& self) {
    bool ok = false;
    // Flicker takes the raw value, not a fraction. A value that does not fit 16 signed bits, such
    // as 70000, is answered with false and not sent.
    if (mode >= std::numeric_limits<std::int16_t>::min() && mode <= std::numeric_limits<std::int16_t>::max()) {
      std::lock_guard lock(self.mutex_);
      std::array<std::uint8_t, 8> argument{};
      PutU16(argument.data(), static_cast<std::uint16_t>(static_cast<std::int16_t>(mode)));
      ok = self.uvcLocked(TransferKind::set, kSetCur, kControls[kFlicker].control, argument);
      if (ok) self.ranges_[kFlicker].cur = static_cast<std::int16_t>(mode);
    }
    self.deliver([complete, ok] { if (complete) complete(ok); });
  });
}

// ---- Field of view and direction ----

void USBManager::setVerticalFov(int value, DoneBlock complete) {
  // Older cameras get false immediately on the caller's thread, not through the main queue.
  if (api_version() < 5) {
    if (complete) complete(false);
    return;
  }
  background([value, complete = std::move(complete)](USBManager& self) {
    bool ok = false;
    if (value >= 0 && value <= std::numeric_limits<std::uint16_t>::max()) {
      std::lock_guard lock(self.mutex_);
      std::array<std::uint8_t, 4> block{};
      // The value sits in bytes 2 and 3 and the first two stay zero: 80 is sent as 00 00 50 00.
      PutU16(block.data() + 2, static_cast<std::uint16_t>(value));
      // Success means that both the write and the read after it went through; a failed write skips
      // the read.
      ok = self.xuLocked(TransferKind::set, kVerticalFov, kExtensionUnit3, block) &&
           self.xuLocked(TransferKind::get, kVerticalFov, kExtensionUnit3, block);
    }
    self.deliver([complete, ok] { if (complete) complete(ok); });
  });
}

void USBManager::getDoaFormat(std::function<void(DoaFormat)> complete) {
  // As with the vertical field of view, the early answer comes directly on the calling thread.
  if (api_version() < 5) {
    if (complete) complete(kNoDoa);
    return;
  }
  background([complete = std::move(complete)](USBManager& self) {
    DoaFormat format = kNoDoa;
    {
      std::lock_guard lock(self.mutex_);
      std::array<std::uint8_t, 12> block{};
      if (self.xuLocked(TransferKind::get, kDirection, kExtensionUnit3, block)) {
        // Two 32-bit integers at bytes 0 and 8 with a flag at byte 4 between them; any nonzero
        // flag byte counts as true.
        format = {I32(block.data()), block[4] != 0, I32(block.data() + 8)};
      }
    }
    self.deliver([complete, format] { if (complete) complete(format); });
  });
}

// ---- Firmware update ----

void USBManager::checkStatus(StatusBlock complete) {
  background([complete = std::move(complete)](USBManager& self) {
    std::uint8_t status = 0, progress = 0;
    {
      std::lock_guard lock(self.mutex_);
      std::array<std::uint8_t, 60> block{};
      // A failed read reports status 0 and progress 0 but keeps the cached block, which the
      // polling loop uses.
      if (self.xuLocked(TransferKind::get, kUpdate, kExtensionUnit3, block)) {
        self.updateStatus_ = block;
        status = block[0];
        progress = block[1];
      }
    }
    self.deliver([complete, status, progress] { if (complete) complete(status, progress); });
  });
}

void USBManager::startCheckStatusLoop(StatusBlock complete) {
  // Starts with no failures counted; pollStatus queues its own next round until a final status is
  // reached.
  background([complete = std::move(complete)](USBManager& self) { self.pollStatus(complete, 0); });
}

// One round of the loop: read, log, wait a second, report, then queue the next round. failures
// counts failed reads in a row and travels from round to round as an argument.
void USBManager::pollStatus(StatusBlock complete, int failures) {
  std::uint8_t status, progress;
  {
    std::lock_guard lock(mutex_);
    std::array<std::uint8_t, 60> block{};
    if (xuLocked(TransferKind::get, kUpdate, kExtensionUnit3, block)) {
      updateStatus_ = block;
      // One good read starts the count again, so scattered failures do not add up to the limit.
      failures = 0;
    } else {
      ++failures;
    }
    // Taken from the cached block, so after a failed read the last known status is reported again.
    status = updateStatus_[0];
    progress = updateStatus_[1];
    // The message text fills the 57 bytes from byte 3 to the end of the 60-byte block.
    print(formatLine("[USBManager]Check status (status: %d progress: %d msg: %s)", status, progress,
                     FieldText(updateStatus_.data() + 3, 57).c_str()));
  }
  // A limit of 3 ends the loop at the third failed read in a row; a limit of 0 or less turns this
  // off.
  if (deps_.statusLoopFailureLimit > 0 && failures >= deps_.statusLoopFailureLimit) {
    print(formatLine("[USBManager]Check status gave up after %d failed reads", failures));
    // The caller sees giving up as an error status, which also ends the loop below.
    status = kStatusError;
  }
  // Sleeps with mutex_ released, so calls from other threads can reach the camera meanwhile. The
  // report goes out after the pause.
  deps_.sleep(std::chrono::seconds(1));
  deliver([complete, status, progress] { if (complete) complete(status, progress); });
  if (status == kStatusComplete || status == kStatusError) return;
  // Queued anew instead of looping here: the weak pointer in background() is tested each round, so
  // polling ends when the manager is destroyed.
  background([complete, failures](USBManager& self) { self.pollStatus(complete, failures); });
}

// Runs on the caller's thread and blocks it for the whole wait, even when the transfer failed. The
// lock covers only the transfer.
void USBManager::update(std::uint8_t value, std::chrono::milliseconds wait, const DoneBlock& complete) {
  bool ok;
  {
    std::lock_guard lock(mutex_);
    std::array<std::uint8_t, 1> block{value};
    ok = xuLocked(TransferKind::set, kUpdate, kExtensionUnit3, block);
  }
  deps_.sleep(wait);
  if (complete) complete(ok);
}

// The two steps send 1 and 2 to the same control and differ otherwise only in the wait, ten and
// five seconds.
void USBManager::setUpdateMode(const DoneBlock& complete) { update(1, std::chrono::seconds(10), complete); }
void USBManager::triggerUpdate(const DoneBlock& complete) { update(2, std::chrono::seconds(5), complete); }

// ---- State ----

bool USBManager::isConnect() const { std::lock_guard l(mutex_); return camera_device_ != nullptr; }
std::uint64_t USBManager::status() const { std::lock_guard l(mutex_); return status_; }
// Takes the lock itself, so code that already holds mutex_ reads api_version_ directly, as
// setResolutionLocked does.
std::int64_t USBManager::api_version() const { std::lock_guard l(mutex_); return api_version_; }
std::string USBManager::deviceName() const { std::lock_guard l(mutex_); return deviceName_; }
void USBManager::setDeviceName(std::string name) { std::lock_guard l(mutex_); deviceName_ = std::move(name); }
std::string USBManager::firmwareVersion() const { std::lock_guard l(mutex_); return firmwareVersion_; }
std::string USBManager::chipId() const { std::lock_guard l(mutex_); return chipId_; }
std::string USBManager::machineId() const { std::lock_guard l(mutex_); return machineId_; }
std::string USBManager::vendor_id() const { std::lock_guard l(mutex_); return vendor_id_; }
std::string USBManager::product_id() const { std::lock_guard l(mutex_); return product_id_; }
// The range getters return copies of the cached values without asking the camera; they change
// through a range read or an accepted set.
ControlRange USBManager::brightness() const { std::lock_guard l(mutex_); return ranges_[kBrightness]; }
ControlRange USBManager::flicker() const { std::lock_guard l(mutex_); return ranges_[kFlicker]; }
ControlRange USBManager::contrast() const { std::lock_guard l(mutex_); return ranges_[kContrast]; }
ControlRange USBManager::saturation() const { std::lock_guard l(mutex_); return ranges_[kSaturation]; }
ControlRange USBManager::sharpness() const { std::lock_guard l(mutex_); return ranges_[kSharpness]; }
ControlRange USBManager::gamma() const { std::lock_guard l(mutex_); return ranges_[kGamma]; }
