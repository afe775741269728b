/*
 * Starts device matching, passes attach and removal events to the delegate, and turns input
 * reports into answers. A report goes from read through AnalysisResponce, where waitCommand
 * decides how it is handled, and on to the delegate's handleAnswer. The device-information chain
 * is run here: each answer fills one field and sends the next query, and only the last one reaches
 * the delegate. Whoever sends a command must therefore set waitCommand first.
 */
#include "HIDDriver.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "HIDUpdateFlow.h"

namespace {

// Commands whose answers are cut from the report; any other wait gives an empty answer.
constexpr std::array<std::string_view, 17> kDeviceCommands{
    "get_type",     "get_hw_ver", "get_sw_ver", "get_git_rev",  "get_date",         "get_line_mode",
    "get_storage_id", "get_update_flag", "remount_disk", "kernel_1", "reboot", "start_update",
    "get_state",    "kernel_0",   "set_force_update", "set_hw_ver", "set_debug_mode"};

bool IsDeviceCommand(std::string_view command) {
  return std::find(kDeviceCommands.begin(), kDeviceCommands.end(), command) != kDeviceCommands.end();
}

}  // namespace

HIDDriver::HIDDriver(std::vector<HIDDeviceData> vp, int reportSize, HidBackend& backend, PrintLine print)
    : vp_(std::move(vp)), report_size_(reportSize), backend_(backend), print_(std::move(print)) {}

void HIDDriver::start() { restart(); }

void HIDDriver::restart() {
  // A second call does nothing, even after close, because started_ is not cleared.
  if (started_) return;  // the back end matches once for the life of the driver
  started_ = true;
  std::vector<HidFilter> filters;
  for (const HIDDeviceData& data : vp_) filters.push_back(HidFilter{data.vendorId, data.productId, data.usagePage, data.usage});
  backend_.Start(std::move(filters), static_cast<std::size_t>(std::max(report_size_, 0)), *this);
}

void HIDDriver::close() { backend_.Stop(); }

void HIDDriver::rawDeviceAdded(const HidDeviceProperties& device) {
  print_("rawDeviceAdded(_:inSender:inIOHIDDeviceRef:)");
  // The delegate gets a temporary HIDDevice and must copy what it wants to keep.
  if (delegate) delegate->delegateConnect(HIDDevice(device));
}

void HIDDriver::rawDeviceRemoved(const HidDeviceProperties& device) {
  if (delegate) delegate->delegateDisconnect(HIDDevice(device).id);
}

void HIDDriver::read(const std::string& sender, std::span<const std::uint8_t> report) {
  if (!delegate) return;
  const std::shared_ptr<HIDComm> connected = delegate->connectedComm();
  // Only the commanded device answers; a second device's reports are not taken for answers.
  if (connected && connected->deviceInfo.device != sender) return;
  AnalysisResponce(report);
}

std::optional<std::vector<std::uint8_t>> HIDDriver::cutAnswer(std::span<const std::uint8_t> report) {
  // Byte 0 is the report id and byte 1 the length, so anything shorter holds no answer.
  if (report.size() < 2) return std::nullopt;
  const std::size_t length = report[1];
  // 3F 02 4F 4B gives "OK". In a 64-byte report a length of 62 still fits, while 63 needs 65 bytes
  // and is dropped.
  if (length == 0 || 2 + length > report.size()) return std::nullopt;
  return std::vector<std::uint8_t>(report.begin() + 2, report.begin() + 2 + static_cast<std::ptrdiff_t>(length));
}

void HIDDriver::AnalysisResponce(std::span<const std::uint8_t> report) {
  std::vector<std::uint8_t> answer;
  // The prefix is tested first, since a prefixed name is not in the command list. Without a return
  // here, the answer stays empty but is still handed on, as a bare sign that a report came.
  if (waitCommand.find(kInfoPrefix) != std::string::npos) {
    if (HidGetDeviceInfoResponce(report, answer) != 0) return;
  } else if (IsDeviceCommand(waitCommand)) {
    auto cut = cutAnswer(report);
    if (!cut) return;  // a broken answer is dropped; the step's retry decides
    answer = std::move(*cut);
  }
  if (delegate && delegate->connectedComm()) delegate->handleAnswer(std::move(answer));
}

int HIDDriver::HidGetDeviceInfoResponce(std::span<const std::uint8_t> report, std::vector<std::uint8_t>& answer) {
  constexpr int kGoesOn = -99;
  std::string command = waitCommand;
  if (const auto at = command.find(kInfoPrefix); at != std::string::npos) {
    command.erase(at, std::string_view(kInfoPrefix).size());
  }
  auto cut = cutAnswer(report);
  // A dropped report leaves waitCommand as it is, so a later good answer to the same query is
  // still accepted.
  if (!cut || !IsValidUtf8(*cut) || !backupHIDComm) return kGoesOn;
  const std::string text(cut->begin(), cut->end());
  // A reference into the shared HIDComm, so its other holders see each field as it is filled.
  HIDDevice& info = backupHIDComm->deviceInfo;
  std::string next;
  if (command == "get_type") {
    info.type = text;
    next = "get_hw_ver";
  } else if (command == "get_hw_ver") {
    info.hwVer = text;
    next = "get_sw_ver";
  } else if (command == "get_sw_ver") {
    info.swVer = text;
    next = "get_git_rev";
  } else if (command == "get_git_rev") {
    info.gitRev = text;
    next = "get_date";
  } else if (command == "get_date") {
    info.date = text;
    next = "get_line_mode";
  } else if (command == "get_line_mode") {
    info.lineMode = text;
    next = "get_storage_id";
  } else if (command == "get_storage_id") {
    info.storageID = text;
    answer = std::move(*cut);
    return 0;
  } else {
    return kGoesOn;
  }
  // Set before sending, so that the answer is matched to the new query. The send result is not
  // used: if no answer follows, the caller's timer starts the chain again at get_type.
  waitCommand = std::string(kInfoPrefix) + next;
  backupHIDComm->sendCommad(next);
  return kGoesOn;
}
