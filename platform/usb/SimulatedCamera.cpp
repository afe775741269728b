/*
 * Plays the device side of control transfers against state held in memory. Control takes the lock,
 * looks at the unplugged flag, then at the scripted faults, and only then lets Answer pick the
 * unit that serves the request; the outcome is logged last. The private helpers rely on the lock
 * Control holds, and the mutex is not recursive, so they must not call the public setters or
 * getters. Scripted readings are consumed as reads are answered, so the order of requests decides
 * what a reader sees.
 */
#include "usb/SimulatedCamera.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kInfo = 0x01, kCommand = 0x02, kResolution = 0x04, kUpdate = 0x06,
                       kVerticalFov = 0x08, kDirection = 0x0B, kMachineId = 0x12;
constexpr std::uint8_t kPowerLineFrequency = 0x05;
constexpr std::size_t kTextField = 60;

// Low byte first: 1248 (0x04E0) is stored as E0 04. The block must already reach offset + 2.
void PutU16(std::vector<std::uint8_t>& block, std::size_t offset, std::uint16_t value) {
  block[offset] = static_cast<std::uint8_t>(value & 0xFF);
  block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Callers check the length first. Bytes 80 13 give 0x1380, which is 4992.
std::uint16_t GetU16(std::span<const std::uint8_t> data, std::size_t offset) {
  return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

// Cuts the text at the field's width and writes no terminator. A shorter text ends in zeros only
// because the blocks are created zeroed.
void PutText(std::vector<std::uint8_t>& block, std::size_t offset, const std::string& text, std::size_t field) {
  std::memcpy(block.data() + offset, text.data(), std::min(text.size(), field));
}

// The smaller side decides: a 2-byte block read into an 8-byte buffer returns 2 and leaves the
// other six bytes alone.
int Copy(const std::vector<std::uint8_t>& block, std::span<std::uint8_t> data) {
  std::size_t count = std::min(block.size(), data.size());
  std::copy_n(block.begin(), count, data.begin());
  return static_cast<int>(count);
}

}  // namespace

// The control entries follow the field order min, max, cur, def, res, so selector 0x09 runs from
// 100 to 500 and starts at 300.
SimulatedCamera::SimulatedCamera()
    : firmware_("1.5.2-sim"),
      machineId_("SIMCAM-0001"),
      replies_{{"devmem 0x1e6e2150 64", "0x1234abcd\n0x00000000\n"}},
      pu_{{0x02, {-64, 64, 0, 0, 1}},  {0x03, {0, 100, 50, 50, 1}},  {0x05, {0, 2, 1, 1, 1}},
          {0x07, {0, 100, 50, 50, 1}}, {0x08, {0, 100, 50, 50, 1}}, {0x09, {100, 500, 300, 300, 1}}},
      modes_{{4992, 1248, 360, 90, 360, 120, 0}, {3840, 1920, 360, 120, 360, 120, 0}},
      verticalFov_(1),
      doa_{Doa(0, true, 90)},
      updateScript_{{1, 0, "ready"}} {}

// Bytes 0 to 3 hold the type and 8 to 11 the angle, both low byte first; byte 4 is the valid flag
// and 5 to 7 stay zero. An angle of 90 puts 0x5A in byte 8. Going through unsigned keeps the
// shifts well defined for negative values, so -1 becomes four FF bytes.
SimulatedCamera::DoaReading SimulatedCamera::Doa(std::int32_t type, bool valid, std::int32_t angle) {
  DoaReading reading{};
  auto t = static_cast<std::uint32_t>(type);
  auto a = static_cast<std::uint32_t>(angle);
  for (int i = 0; i < 4; ++i) {
    reading[i] = static_cast<std::uint8_t>(t >> (8 * i));
    reading[8 + i] = static_cast<std::uint8_t>(a >> (8 * i));
  }
  reading[4] = valid ? 1 : 0;
  return reading;
}

int SimulatedCamera::Control(const UsbSetup& setup, std::span<std::uint8_t> data,
                             std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  RecordedUsbRequest record{setup, static_cast<std::uint16_t>(data.size()), {}, timeout, 0};
  // Outgoing bytes are kept up front, so a write that fails is still logged with its payload.
  if (!setup.IsDeviceToHost()) record.data.assign(data.begin(), data.end());
  std::size_t limit = data.size();
  int result;
  // Tested before the faults, so requests to an unplugged camera do not use any up.
  if (unplugged_) {
    result = kUsbErrorNoDevice;
  } else if (auto failure = TakeFault(setup, &limit)) {
    result = *failure;
  } else if (setup.IsDeviceToHost()) {
    // A short read is made by shrinking the buffer, so bytes past the limit are never touched.
    result = Answer(setup, data.first(limit));
  } else {
    // A write is applied in full even under a short-length fault; only the reported count is
    // lowered. With limit 2, a 4-byte resolution set changes the mode and returns 2.
    result = Answer(setup, data);
    if (result > static_cast<int>(limit)) result = static_cast<int>(limit);
  }
  // Only the bytes really answered are logged; a failed read leaves the record's data empty.
  if (setup.IsDeviceToHost() && result > 0) record.data.assign(data.begin(), data.begin() + result);
  record.result = result;
  requests_.push_back(std::move(record));
  return result;
}

// Applies the first fault that matches, in the order they were injected, and at most one per
// request. A returned value is the error to answer with; nullopt lets the request go on, perhaps
// with a lowered answerLimit.
std::optional<int> SimulatedCamera::TakeFault(const UsbSetup& setup, std::size_t* answerLimit) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->selector >= 0 && it->selector != (setup.wValue >> 8)) continue;
    // Copied because the erase below invalidates the iterator. With count 2 the entry serves two
    // requests and goes with the second.
    SimulatedUsbFault fault = *it;
    if (--it->count <= 0) faults_.erase(it);
    if (fault.error < 0) return fault.error;
    if (fault.shortLength >= 0) *answerLimit = std::min(*answerLimit, static_cast<std::size_t>(fault.shortLength));
    return std::nullopt;
  }
  return std::nullopt;
}

// Lets through class requests whose direction fits the request code: SET_CUR must go out,
// everything else must come in. The low byte of wIndex, the interface number, must be 0.
int SimulatedCamera::Answer(const UsbSetup& setup, std::span<std::uint8_t> data) {
  bool out = setup.bmRequestType == uvc::kClassOut;
  bool in = setup.bmRequestType == uvc::kClassIn;
  if (!(out || in) || out != (setup.bRequest == uvc::kSetCur) || (setup.wIndex & 0xFF) != 0) {
    return kUsbErrorPipe;
  }
  // The high byte of wIndex names the unit: 0x0300 goes to unit 3.
  auto unit = static_cast<std::uint8_t>(setup.wIndex >> 8);
  if (unit == uvc::kProcessingUnit) return ProcessingUnit(setup, data);
  return ExtensionUnit(unit, setup, data);
}

// Serves the controls in pu_. Values are held as signed 16-bit numbers whatever their width on the
// wire, and size says how many bytes travel.
int SimulatedCamera::ProcessingUnit(const UsbSetup& setup, std::span<std::uint8_t> data) {
  auto selector = static_cast<std::uint8_t>(setup.wValue >> 8);
  auto found = pu_.find(selector);
  if (found == pu_.end()) return kUsbErrorPipe;
  PuControl& control = found->second;
  std::size_t size = selector == kPowerLineFrequency ? 1 : 2;
  std::int16_t value;
  switch (setup.bRequest) {
    case uvc::kSetCur: {
      if (data.size() < size) return kUsbErrorPipe;
      // One byte is read as unsigned, two bytes as signed: C0 FF becomes -64, which the default
      // brightness range just accepts.
      std::int16_t wanted = size == 1 ? data[0] : static_cast<std::int16_t>(GetU16(data, 0));
      if (wanted < control.min || wanted > control.max) return kUsbErrorPipe;
      control.cur = wanted;
      // Reports the whole transfer as taken, though only the first size bytes were used.
      return static_cast<int>(data.size());
    }
    case uvc::kGetCur: value = control.cur; break;
    case uvc::kGetMin: value = control.min; break;
    case uvc::kGetMax: value = control.max; break;
    case uvc::kGetRes: value = control.res; break;
    case uvc::kGetDef: value = control.def; break;
    // The value must be taken before size changes, because the length is itself sent as two bytes.
    case uvc::kGetLen: value = static_cast<std::int16_t>(size); size = 2; break;
    case uvc::kGetInfo: value = 0x03; size = 1; break;
    default: return kUsbErrorPipe;
  }
  // Built with two bytes so that PutU16 fits; cutting it to one then keeps the low byte.
  std::vector<std::uint8_t> block(2, 0);
  PutU16(block, 0, static_cast<std::uint16_t>(value));
  block.resize(size);
  return Copy(block, data);
}

// Decides both which controls exist and how long they are. ExtensionUnit sizes its answer block
// from this, so the offsets written there must stay within these lengths; nullopt makes the
// request stall. The version is looked up on each call, so SetApiVersion takes effect at the next
// request.
std::optional<std::size_t> SimulatedCamera::ExtensionLength(std::uint8_t unit, std::uint8_t selector) const {
  if (unit == 4) return selector == kMachineId ? std::optional<std::size_t>(32) : std::nullopt;
  if (unit != 3) return std::nullopt;
  switch (selector) {
    case kInfo: return 28;
    case kCommand: return 61;
    case kResolution: return apiVersion_ >= 4 ? 14 : 8;
    case kUpdate: return 60;
    case kVerticalFov: return apiVersion_ >= 5 ? std::optional<std::size_t>(4) : std::nullopt;
    case kDirection: return apiVersion_ >= 5 ? std::optional<std::size_t>(12) : std::nullopt;
    default: return std::nullopt;
  }
}

// Length and info queries are answered first, alike for each control that exists; after them only
// SET_CUR and GET_CUR remain.
int SimulatedCamera::ExtensionUnit(std::uint8_t unit, const UsbSetup& setup, std::span<std::uint8_t> data) {
  auto selector = static_cast<std::uint8_t>(setup.wValue >> 8);
  auto length = ExtensionLength(unit, selector);
  if (!length) return kUsbErrorPipe;
  if (setup.bRequest == uvc::kGetLen) {
    std::vector<std::uint8_t> block(2, 0);
    PutU16(block, 0, static_cast<std::uint16_t>(*length));
    return Copy(block, data);
  }
  if (setup.bRequest == uvc::kGetInfo) return Copy({0x03}, data);
  bool set = setup.bRequest == uvc::kSetCur;
  if (!set && setup.bRequest != uvc::kGetCur) return kUsbErrorPipe;
  // Zeroed, so whatever a control does not fill reads as 0.
  std::vector<std::uint8_t> block(*length, 0);
  if (unit == 4) {
    if (set) return kUsbErrorPipe;
    PutText(block, 0, machineId_, 32);
    return Copy(block, data);
  }
  switch (selector) {
    case kInfo:
      if (set) return kUsbErrorPipe;
      PutU16(block, 0, apiVersion_);
      // Two version bytes and 26 of text make up the 28-byte length.
      PutText(block, 2, firmware_, 26);
      return Copy(block, data);
    case kCommand: {
      if (set) {
        if (data.empty()) return kUsbErrorPipe;
        // Byte 0 states the text length but is not taken at its word: a stated 10 in a 4-byte
        // write yields 3 characters, and 60 is the ceiling.
        std::size_t count = std::min<std::size_t>({data[0], data.size() - 1, kTextField});
        std::string text(reinterpret_cast<const char*>(data.data() + 1), count);
        // Ends the command at its first NUL, so a zero-padded write still finds its key in
        // replies_. Without a NUL the whole text stays.
        lastCommand_ = text.substr(0, text.find('\0'));
        return static_cast<int>(data.size());
      }
      auto reply = replies_.find(lastCommand_);
      std::string text = reply != replies_.end() ? reply->second : "unknown command: " + lastCommand_;
      // Cut before the length byte is written, so that byte matches the text that follows: 1 + 60
      // fills the 61-byte block.
      text.resize(std::min(text.size(), kTextField));
      block[0] = static_cast<std::uint8_t>(text.size());
      PutText(block, 1, text, kTextField);
      return Copy(block, data);
    }
    case kResolution: {
      if (set) {
        if (data.size() < 4) return kUsbErrorPipe;
        std::uint16_t width = GetU16(data, 0), height = GetU16(data, 2);
        // Only width and height are compared; further bytes in the write are ignored, and of two
        // modes with the same size the first is chosen.
        auto mode = std::find_if(modes_.begin(), modes_.end(),
                                 [&](const Mode& m) { return m.width == width && m.height == height; });
        if (mode == modes_.end()) return kUsbErrorPipe;
        currentMode_ = static_cast<std::size_t>(mode - modes_.begin());
        return static_cast<int>(data.size());
      }
      // currentMode_ is 0 even for an empty table, so this must come before the indexing.
      if (modes_.empty()) return kUsbErrorPipe;
      const Mode& mode = modes_[currentMode_];
      std::uint16_t words[7] = {mode.width, mode.height, mode.hfov, mode.vfov, mode.max_hfov, mode.max_vfov, mode.type};
      // The block length sets how many words go out: 14 bytes take all seven, 8 bytes stop after
      // vfov.
      for (std::size_t i = 0; i * 2 + 1 < block.size(); ++i) PutU16(block, i * 2, words[i]);
      return Copy(block, data);
    }
    case kUpdate: {
      if (set) {
        if (data.empty() || (data[0] != 1 && data[0] != 2)) return kUsbErrorPipe;
        // Writes are only noted; they do not move or restart the status script.
        updateWrites_.push_back(data[0]);
        return static_cast<int>(data.size());
      }
      if (!updateScript_.empty()) {
        const UpdateStatus& status = updateScript_[updateIndex_];
        block[0] = status.status;
        block[1] = status.progress;
        // Text starts at byte 3 and byte 2 stays zero; 3 + 57 fills the 60 bytes.
        PutText(block, 3, status.message, 57);
        // Stops on the last entry, which keeps the index valid and makes that status repeat.
        if (updateIndex_ + 1 < updateScript_.size()) ++updateIndex_;
      }
      return Copy(block, data);
    }
    case kVerticalFov:
      if (set) {
        if (data.size() < 4) return kUsbErrorPipe;
        // The value sits in the second word; the first is ignored here and reads back as zero.
        verticalFov_ = GetU16(data, 2);
        return static_cast<int>(data.size());
      }
      PutU16(block, 2, verticalFov_);
      return Copy(block, data);
    case kDirection:
      if (set) return kUsbErrorPipe;
      if (!doa_.empty()) {
        // A reading is exactly as long as this control's block. It counts as consumed even when a
        // short-length fault cuts the answer, but not when a fault fails the request before it
        // gets here.
        std::copy(doa_[doaIndex_].begin(), doa_[doaIndex_].end(), block.begin());
        if (doaIndex_ + 1 < doa_.size()) ++doaIndex_;
      }
      return Copy(block, data);
    default:
      return kUsbErrorPipe;
  }
}

void SimulatedCamera::SetApiVersion(std::uint16_t version) { std::lock_guard l(mutex_); apiVersion_ = version; }
void SimulatedCamera::SetFirmwareText(const std::string& text) { std::lock_guard l(mutex_); firmware_ = text; }
void SimulatedCamera::SetMachineId(const std::string& text) { std::lock_guard l(mutex_); machineId_ = text; }
void SimulatedCamera::SetCommandReply(const std::string& command, const std::string& reply) {
  std::lock_guard l(mutex_);
  replies_[command] = reply;
}
// Replaces the whole entry, current value included, or makes a new selector answer. The value is
// not checked against the range.
void SimulatedCamera::SetPuControl(std::uint8_t selector, PuControl control) {
  std::lock_guard l(mutex_);
  pu_[selector] = control;
}
void SimulatedCamera::SetModes(std::vector<Mode> modes) {
  std::lock_guard l(mutex_);
  modes_ = std::move(modes);
  // The old index could lie past the end of the new table.
  currentMode_ = 0;
}
void SimulatedCamera::SetDoaReadings(std::vector<DoaReading> readings) {
  std::lock_guard l(mutex_);
  doa_ = std::move(readings);
  doaIndex_ = 0;
}
void SimulatedCamera::SetUpdateScript(std::vector<UpdateStatus> script) {
  std::lock_guard l(mutex_);
  updateScript_ = std::move(script);
  updateIndex_ = 0;
}
void SimulatedCamera::InjectFault(SimulatedUsbFault fault) { std::lock_guard l(mutex_); faults_.push_back(fault); }
void SimulatedCamera::SetUnplugged(bool unplugged) { std::lock_guard l(mutex_); unplugged_ = unplugged; }
std::vector<RecordedUsbRequest> SimulatedCamera::Requests() const { std::lock_guard l(mutex_); return requests_; }
// Clears the request log only; UpdateModeWrites and LastCommand keep their contents.
void SimulatedCamera::ClearRequests() { std::lock_guard l(mutex_); requests_.clear(); }
SimulatedCamera::PuControl SimulatedCamera::PuControlOf(std::uint8_t selector) const {
  std::lock_guard l(mutex_);
  auto found = pu_.find(selector);
  // An unknown selector gives a default entry (res 1, the rest 0) and is not added to the map.
  return found != pu_.end() ? found->second : PuControl{};
}
SimulatedCamera::Mode SimulatedCamera::CurrentMode() const {
  std::lock_guard l(mutex_);
  return modes_.empty() ? Mode{} : modes_[currentMode_];
}
std::uint16_t SimulatedCamera::VerticalFov() const { std::lock_guard l(mutex_); return verticalFov_; }
std::vector<std::uint8_t> SimulatedCamera::UpdateModeWrites() const { std::lock_guard l(mutex_); return updateWrites_; }
std::string SimulatedCamera::LastCommand() const { std::lock_guard l(mutex_); return lastCommand_; }
