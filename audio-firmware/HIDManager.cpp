/*
 * Runs a firmware update as a state machine held in flowStatus, and keeps the list of attached
 * devices. Steps are driven by the wait timer through checkWaitTimer and by device answers through
 * handleAnswer; both call FirmwareUpdateFlow again until the state stops changing. A step called
 * without an answer sends its command or checks a condition, and a step called with one judges it
 * and picks the next state. Switching modes makes the device detach and attach again, so
 * delegateConnect and delegateDisconnect also feed the flow through connectedDevice and
 * removal_seen_. Failures end in postNotificationError, which stops the timer.
 */
#include "HIDManager.h"

#include <algorithm>
#include <filesystem>
#include <utility>

using S = HIDUPDATE_FLOW;

namespace {

constexpr int kReportSize = 64;
// Calls of the device check allowed before a device that has not come back counts as lost.
constexpr int kDeviceReturnChecks = 80;

// States in which no update is under way, so a removed device may also leave the list.
bool IsEndOrIdle(S state) {
  return state == S::UAC_UPDATE_FLOW_IDLE || state == S::UAC_UPDATE_FLOW_ERROR_HANDLE_0 ||
         state == S::UAC_UPDATE_FLOW_ERROR_HANDLE_1 || state == S::UAC_UPDATE_FLOW_PASS_HANDLE ||
         state == S::UAC_UPDATE_FLOW_FINISH;
}

bool IsUsableFirmware(const std::string& path) {
  std::error_code error;
  // file_size reports failure through error and returns a huge value, so the size test alone would
  // pass; !error has to be read last.
  return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) > 0 && !error;
}

PrintLine OrStandard(PrintLine print) { return print ? std::move(print) : StandardOutputPrinter(); }

std::span<const std::uint8_t> Bytes(const std::string& text) {
  // A view of the string's own bytes: the text must outlive the use of the span.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// environment.print is copied, not moved, because both storage_ and print_ need it.
HIDManager::HIDManager(int vendorId, int productId, std::string path, Environment environment)
    : filePath(std::move(path)),
      loop_(environment.loop),
      backend_(environment.backend),
      storage_(environment.volumes, std::move(environment.sleep), OrStandard(environment.print)),
      print_(OrStandard(environment.print)),
      post_(std::move(environment.post)) {
  std::vector<HIDDeviceData> filters{HIDDeviceData(vendorId, productId), HIDDeviceData(0x2E8B, 0x5FFF)};
  rfDeviceDriver = std::make_unique<HIDDriver>(std::move(filters), kReportSize, backend_, print_);
  rfDeviceDriver->delegate = this;
  // Posted only after the delegate is set, because start reports devices that are already
  // attached. Matching then begins on the loop, not in the constructor's caller.
  loop_.Post([driver = rfDeviceDriver.get()] { driver->start(); });
}

HIDManager::~HIDManager() { close(); }

void HIDManager::close() {
  if (closed_) return;
  // Also makes EnableWaitTimer refuse new timers, so a late step cannot start one again. The
  // destructor calls close once more, which then returns at once.
  closed_ = true;
  rfDeviceDriver->close();
  if (waitTimer) loop_.Cancel(*waitTimer);
  waitTimer.reset();
}

void HIDManager::Post(const char* name, NotificationObject object) {
  if (post_) post_(name, object);
}

NotificationObject HIDManager::DeviceObject() const {
  // Both keys are present even without a device; monostate marks the missing values.
  if (!connectedDevice) return {{"id", std::monostate{}}, {"name", std::monostate{}}};
  return {{"id", connectedDevice->deviceInfo.id}, {"name", connectedDevice->deviceInfo.name}};
}

// ---- device list ----

void HIDManager::delegateConnect(const HIDDevice& device) {
  // A new HIDComm starts with empty answer fields, also for a device that comes back. What must
  // survive a mode switch, such as the storage id, has to be saved elsewhere beforehand.
  auto comm = std::make_shared<HIDComm>(device, backend_, print_);
  if (devices.empty()) {
    print_("Connect:" + device.id + "," + device.name);
    devices.push_back(comm);
    if (selectedIndex == -1) {
      connectedDevice = comm;
      selectedIndex = 0;
      print_("Set connectedDevice");
    }
    Post(HIDManagerConnected, {{"id", device.id}, {"name", device.name}});
    return;
  }
  print_("ReConnect:" + device.id + "," + device.name);
  // With an entry already listed, a device is taken over only if id and name both match. Any other
  // device is logged but neither added nor made the connected one.
  for (auto& entry : devices) {
    if (entry->deviceInfo.id == device.id && entry->deviceInfo.name == device.name) {
      entry = comm;
      connectedDevice = comm;
      print_("Set connectedDevice");
    }
  }
}

void HIDManager::delegateDisconnect(const std::string& id) {
  print_("Dissconnect:" + id);
  auto entry = devices.begin();
  while (entry != devices.end() && (*entry)->deviceInfo.id != id) ++entry;
  if (entry == devices.end()) return;
  // During an update the entry stays listed, so that delegateConnect can recognise the device when
  // it returns.
  if (IsEndOrIdle(flowStatus)) {
    print_("remove devices index");
    devices.erase(entry);
    if (devices.empty()) selectedIndex = -1;
  }
  if (connectedDevice && connectedDevice->deviceInfo.id == id) {
    print_("Clear connectedDevice");
    connectedDevice.reset();
    // Proof for FlowIsHIDDevice that the device really went away after the mode command.
    removal_seen_ = true;
  }
}

// ---- timer and dispatch ----

void HIDManager::EnableWaitTimer(bool enable, std::chrono::milliseconds interval, bool repeats) {
  // The old timer is cancelled first, so at most one runs. Each call also resets retryCount, even
  // when it only disables, which gives the next command its full number of tries.
  if (waitTimer) loop_.Cancel(*waitTimer);
  waitTimer.reset();
  retryCount = 0;
  if (!enable || closed_) return;
  waitTimer = loop_.Schedule(interval, repeats ? interval : std::chrono::milliseconds{0}, [this] { checkWaitTimer(); });
}

void HIDManager::checkWaitTimer() {
  S before;
  do {
    // Counted before the step runs, so the first tick after a reset already sees 1. The waiting
    // steps do not call CanSend and are not limited by this count.
    ++retryCount;
    before = flowStatus;
    FirmwareUpdateFlow(false, std::nullopt);
  } while (flowStatus != before);
}

void HIDManager::start() {
  left_normal_mode_ = false;
  if (!IsUsableFirmware(filePath)) {
    print_("firmware file is missing, empty or not a file: " + filePath);
    Fail(kFirmwareFileError);
    return;
  }
  flowStatus = S::UAC_UPDATE_FLOW_GET_VER;
  // Must come before the first step: if that step fails at once, for instance with no device
  // connected, its error handling switches this timer off again.
  EnableWaitTimer(true);
  FirmwareUpdateFlow(false, std::nullopt);
}

void HIDManager::handleAnswer(std::vector<std::uint8_t> answer) {
  S before = flowStatus;
  // The answer belongs to the current state only; later rounds run without one so that the new
  // state sends its own command. For example, "0" for get_update_flag moves to the update-mode
  // step, and the next round sends kernel_1.
  FirmwareUpdateFlow(true, std::move(answer));
  while (flowStatus != before) {
    before = flowStatus;
    FirmwareUpdateFlow(false, std::nullopt);
  }
}

void HIDManager::FirmwareUpdateFlow(bool answered, const Answer& answer) {
  // Posted before the step and on every call, so listeners can get the same progress value several
  // times while a state waits or retries.
  if (ReportsProgress(flowStatus)) Post(HIDManagerUpdating, {{"progress", std::int64_t{RawValue(flowStatus)}}});
  switch (flowStatus) {
    case S::UAC_UPDATE_FLOW_CHECK_FW_FILE: flowStatus = S::UAC_UPDATE_FLOW_GET_VER; break;
    case S::UAC_UPDATE_FLOW_GET_VER: FlowGetVersion(answered, answer); break;
    case S::UAC_UPDATE_FLOW_CHECK_UPDATE_FLAG: FlowCheckUpdateFlag(answered, answer); break;
    case S::UAC_UPDATE_FLOW_REMOUNT_USB_STORAGE: FlowRemountStorage(answered, answer); break;
    case S::UAC_UPDATE_FLOW_ENTRY_INTO_UPDATE_MODE: FlowChangeMode(answered, answer, HIDMODE::update); break;
    case S::UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_UPDATE_MODE:
      FlowWaitChangeState(answered, answer, S::UAC_UPDATE_FLOW_CHECK_DEVICE);
      break;
    case S::UAC_UPDATE_FLOW_CHECK_DEVICE: FlowIsHIDDevice(answered, answer); break;
    case S::UAC_UPDATE_FLOW_GET_USB_STORAGE: FlowGetUSBStorage(answered, answer); break;
    case S::UAC_UPDATE_FLOW_UPLOAD_FW_FILE: FlowUploadFirmwareFile(answered, answer, mediaPath, filePath); break;
    case S::UAC_UPDATE_FLOW_START_UPDATE: FlowStartUpdate(answered, answer); break;
    case S::UAC_UPDATE_FLOW_GET_STATUS_1: FlowGetState(answered, answer, 1); break;
    case S::UAC_UPDATE_FLOW_ENTRY_INTO_NORMAL_MODE: FlowChangeMode(answered, answer, HIDMODE::normal); break;
    case S::UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_NORMAL_MODE:
      FlowWaitChangeState(answered, answer, S::UAC_UPDATE_FLOW_GET_HID_DEVICE);
      break;
    case S::UAC_UPDATE_FLOW_GET_HID_DEVICE: FlowIsHIDDevice(answered, answer); break;
    case S::UAC_UPDATE_FLOW_GET_STATUS_2: FlowGetState(answered, answer, 2); break;
    case S::UAC_UPDATE_FLOW_PASS_HANDLE:
      Post(HIDManagerCompleteUpdate, DeviceObject());
      flowStatus = S::UAC_UPDATE_FLOW_FINISH;
      break;
    default: break;  // states without a step
  }
}

bool HIDManager::CanSend() {
  // A step entered with the count at 0 sends at once and again on the first tick; the second tick
  // makes it 2 and ends the update. A false result means the error is already posted and the state
  // changed, so callers must just return.
  if (connectedDevice && retryCount <= 1) return true;
  EnableWaitTimer(false);
  postNotificationError("Communication error!!", "", "");
  return false;
}

bool HIDManager::SendWithRetry(const std::string& command, const std::optional<std::string>& payload) {
  if (!CanSend()) return false;
  // Set before sending, because the driver interprets the next report by this name. The result of
  // the send is not passed on: true means only that sending was tried.
  rfDeviceDriver->waitCommand = command;
  if (payload) {
    connectedDevice->sendCommad(command, Bytes(*payload));
  } else {
    connectedDevice->sendCommad(command);
  }
  return true;
}

void HIDManager::postNotificationError(const std::optional<std::string>& error, const std::optional<std::string>& id,
                                       const std::optional<std::string>& name) {
  // Every failure ends the update; the timer must not tick on in the error state.
  EnableWaitTimer(false);
  // Brings a device left in update mode back to normal. The flag is cleared first so that the
  // reboot goes out once, and an answer to it finds the error state, which has no step.
  if (left_normal_mode_ && connectedDevice) {
    left_normal_mode_ = false;
    print_("update failed in update mode: reboot");
    rfDeviceDriver->waitCommand = "reboot";
    connectedDevice->sendCommad("reboot");
  }
  Post(HIDManagerError, {{"error", error.value_or("")}, {"id", id.value_or("")}, {"name", name.value_or("")}});
  flowStatus = S::UAC_UPDATE_FLOW_ERROR_HANDLE_0;
}

void HIDManager::Fail(const std::string& message) {
  // Both are empty strings when the device is gone, as can happen during a mode switch.
  const std::string id = connectedDevice ? connectedDevice->deviceInfo.id : "";
  const std::string name = connectedDevice ? connectedDevice->deviceInfo.name : "";
  postNotificationError(message, id, name);
}

// ---- steps ----

void HIDManager::FlowGetVersion(bool answered, const Answer&) {
  // The driver reports an answer only once the whole information chain is complete, so the storage
  // id is filled in by now. The timer is not renewed between queries: a tick in the middle starts
  // again from get_type.
  if (answered) {
    EnableWaitTimer(false);
    flowStatus = S::UAC_UPDATE_FLOW_CHECK_UPDATE_FLAG;
    EnableWaitTimer(true);
    return;
  }
  if (!CanSend()) return;
  // The same object as connectedDevice, so the driver's writes to deviceInfo appear there
  // directly.
  rfDeviceDriver->backupHIDComm = connectedDevice;
  rfDeviceDriver->waitCommand = std::string(HIDDriver::kInfoPrefix) + "get_type";
  connectedDevice->sendCommad("get_type");
}

void HIDManager::FlowCheckUpdateFlag(bool answered, const Answer& answer) {
  if (!answered) {
    SendWithRetry("get_update_flag");
    return;
  }
  const auto flag = DecimalAnswer(answer.value_or(std::vector<std::uint8_t>{}));
  if (!flag) return;  // not a number: as if no answer had come
  EnableWaitTimer(false);
  // 0 leads through a switch to update mode; 2 goes straight to the storage, with a remount first
  // if the volume is not found. Other values end the update.
  if (*flag == 0) {
    flowStatus = S::UAC_UPDATE_FLOW_ENTRY_INTO_UPDATE_MODE;
    EnableWaitTimer(true);
  } else if (*flag == 2) {
    backupStorageID = connectedDevice ? connectedDevice->deviceInfo.storageID : "";
    if (searchMassStorage(backupStorageID, mediaPath)) {
      // No timer is needed: the upload runs in the next round of the caller's loop and waits for
      // no answer.
      flowStatus = S::UAC_UPDATE_FLOW_UPLOAD_FW_FILE;
    } else {
      flowStatus = S::UAC_UPDATE_FLOW_REMOUNT_USB_STORAGE;
      EnableWaitTimer(true);
    }
  } else {
    Fail(kUpdateFlagError);
  }
}

void HIDManager::FlowRemountStorage(bool answered, const Answer&) {
  if (!answered) {
    SendWithRetry("remount_disk");
    return;
  }
  EnableWaitTimer(false);
  flowStatus = S::UAC_UPDATE_FLOW_GET_USB_STORAGE;
}

void HIDManager::FlowChangeMode(bool answered, const Answer& answer, HIDMODE mode) {
  if (!answered) {
    // Checked here as well as in SendWithRetry, because connectedDevice is dereferenced before the
    // send.
    if (!CanSend()) return;
    if (mode == HIDMODE::update) {
      // Saved now, since the device returns as a new HIDComm with an empty storageID.
      backupStorageID = connectedDevice->deviceInfo.storageID;
      left_normal_mode_ = true;
    }
    // Cleared before the command goes out; a removal seen earlier would otherwise pass for this
    // switch.
    removal_seen_ = false;
    SendWithRetry(mode == HIDMODE::update ? "kernel_1" : "reboot");
    return;
  }
  const auto seconds = DecimalAnswer(answer.value_or(std::vector<std::uint8_t>{}));
  if (!seconds) return;
  flowStatus = mode == HIDMODE::update ? S::UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_UPDATE_MODE
                                       : S::UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_NORMAL_MODE;
  // Device answers are small; clamp so the count never overflows an int.
  waitCount = static_cast<int>(std::clamp<std::int64_t>(*seconds, -1, 1 << 20));
  print_("wait " + std::to_string(*seconds) + " sec");
  EnableWaitTimer(true);
}

void HIDManager::FlowWaitChangeState(bool, const Answer&, HIDUPDATE_FLOW next) {
  // An answer of 5 takes five calls, counting 4, 3, 2, 1, 0, the first straight from the loop in
  // handleAnswer. An answer of 0 or less is done on that first call.
  --waitCount;
  print_("wait " + std::to_string(waitCount) + " sec");
  if (waitCount > 0) return;
  EnableWaitTimer(false);
  print_("Completed entry mode");
  waitCount = kDeviceReturnChecks;
  EnableWaitTimer(true);
  flowStatus = next;
}

void HIDManager::FlowIsHIDDevice(bool, const Answer&) {
  // Both are needed: before the device detaches, connectedDevice still points to it in its old
  // mode.
  if (connectedDevice && removal_seen_) {
    EnableWaitTimer(false);
    flowStatus = NextState(flowStatus);
    // The status step sends a command and needs the timer for its retry.
    if (flowStatus == S::UAC_UPDATE_FLOW_GET_STATUS_2) EnableWaitTimer(true);
    return;
  }
  --waitCount;
  print_("wait " + std::to_string(waitCount) + " sec");
  // Starting from 80, the 80th call without a returned device reaches 0 and gives up.
  if (waitCount < 1) {
    EnableWaitTimer(false);
    print_("Get HID Device failed!!");
    postNotificationError("Get HID Device failed!!", "", "");
  }
}

void HIDManager::FlowGetUSBStorage(bool, const Answer&) {
  // Looks up the id saved before the switch, as the returned device's own field is empty.
  if (searchMassStorage(backupStorageID, mediaPath)) {
    flowStatus = S::UAC_UPDATE_FLOW_UPLOAD_FW_FILE;
  } else {
    postNotificationError("Can not get storage!!", "", "");
  }
}

void HIDManager::FlowUploadFirmwareFile(bool, const Answer&, const std::string& volumePath,
                                        const std::string& firmwarePath) {
  // Copy, eject and start must keep this order. The first two finish within this call, so the
  // timer starts only for the start_update command that follows.
  if (!copyToMassStorage(volumePath, firmwarePath)) {
    Fail("Can not save file!!");
    return;
  }
  // The volume written to is the one ejected, so the device never installs from an unflushed copy.
  if (!storage_.ejectMassStorageAt(volumePath)) {
    Fail("Can not eject mass storage!!");
    return;
  }
  flowStatus = S::UAC_UPDATE_FLOW_START_UPDATE;
  EnableWaitTimer(true);
}

void HIDManager::FlowStartUpdate(bool answered, const Answer& answer) {
  if (!answered) {
    SendWithRetry("start_update", std::string(MassStorage::kFirmwareName));
    return;
  }
  EnableWaitTimer(false);
  const std::vector<std::uint8_t> ok{'O', 'K'};
  // The answer must be exactly these two bytes; a missing, longer or lower-case one ends the
  // update.
  if (answer && *answer == ok) {
    left_normal_mode_ = false;  // the install runs now: nothing may cut it short
    flowStatus = S::UAC_UPDATE_FLOW_GET_STATUS_1;
    processing_polls_ = 0;
    Post(HIDManagerStartUpdate, DeviceObject());
    EnableWaitTimer(true);
  } else {
    Fail("Can not start Update!!");
  }
}

void HIDManager::FlowGetState(bool answered, const Answer& answer, std::int32_t stage) {
  // Stage 1 polls during the install, stage 2 checks the result after the return to normal mode.
  // An answer that is not a number is ignored and left to the timer's retry.
  if (!answered) {
    SendWithRetry("get_state");
    return;
  }
  const auto state = DecimalAnswer(answer.value_or(std::vector<std::uint8_t>{}));
  if (!state) return;
  if (stage == 1) {
    print_("state:" + std::to_string(*state) + "\r");
    if (*state == 8) {
      EnableWaitTimer(false);
      // Limits how long an install may report 8: the answer after kMaxProcessingPolls of them
      // fails.
      if (++processing_polls_ > kMaxProcessingPolls) {
        Fail(kInstallTimeoutError);
        return;
      }
      // The state does not change here, so the next get_state waits for a tick. Restarting the
      // timer resets retryCount; without that, steady polling would soon count as a communication
      // error.
      EnableWaitTimer(true);
    } else if (*state == 5) {
      EnableWaitTimer(false);
      print_("Completed entry mode");
      flowStatus = S::UAC_UPDATE_FLOW_ENTRY_INTO_NORMAL_MODE;
      EnableWaitTimer(true);
    } else {
      EnableWaitTimer(false);
      Fail(InvalidStateMessage(*state));
    }
    return;
  }
  EnableWaitTimer(false);
  if (*state == 1) {
    // Completion is posted by the next round of the caller's loop, so the timer can stay off.
    flowStatus = S::UAC_UPDATE_FLOW_PASS_HANDLE;
  } else {
    Fail(InvalidStateMessage(*state));
  }
}

// ---- mass storage ----

bool HIDManager::searchMassStorage(const std::string& storageId, std::string& volumePath) {
  // The path goes out through volumePath; the steps pass mediaPath, which the upload then reads.
  return storage_.searchMassStorage(storageId, volumePath);
}

bool HIDManager::copyToMassStorage(const std::string& volumePath, const std::string& firmwarePath) {
  return storage_.copyToMassStorage(volumePath, firmwarePath);
}

// Ejects by storage id, whereas the upload step ejects by the path it wrote to.
bool HIDManager::ejectMassStorage(const std::string& storageId) { return storage_.ejectMassStorage(storageId); }
