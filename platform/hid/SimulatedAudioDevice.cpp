/*
 * Plays an audio device that answers text commands, so code written against HidBackend can run
 * without hardware. SetOutputReport decodes and records a command, Answer builds the reply and
 * Deliver sends it through the loop. "kernel_1" and "reboot" also go through SwitchMode, which may
 * unplug the device and plug it in again in its new mode. The queued callbacks use this object, so
 * it must outlive them.
 */
#include "hid/SimulatedAudioDevice.h"

#include <algorithm>
#include <utility>

const char* const SimulatedAudioDevice::kPath = "sim:audio";

SimulatedAudioDevice::SimulatedAudioDevice(HidRunLoop& loop, Identity identity, Behaviour behaviour, Hooks hooks)
    : loop_(loop), identity_(std::move(identity)), behaviour_(std::move(behaviour)), hooks_(std::move(hooks)) {}

// Usage page and usage stay absent, so a filter that asks for either does not match this device.
HidDeviceProperties SimulatedAudioDevice::Properties() const {
  HidDeviceProperties properties;
  properties.path = kPath;
  properties.serialNumber = identity_.serialNumber;
  properties.product = identity_.product;
  properties.vendorId = identity_.vendorId;
  properties.productId = identity_.productId;
  properties.maxInputReportSize = identity_.maxInputReportSize;
  return properties;
}

void SimulatedAudioDevice::Start(std::vector<HidFilter> filters, std::size_t inputBufferSize, HidEvents& events) {
  filters_ = std::move(filters);
  input_buffer_size_ = inputBufferSize;
  events_ = &events;
  started_ = true;
  // Devices already attached are reported from the loop, as a real back end does.
  if (attached_) {
    const HidDeviceProperties properties = Properties();
    if (HidMatchesAny(filters_, properties)) loop_.Post([this, properties] { if (!stopped_) events_->DeviceMatched(properties); });
  }
}

void SimulatedAudioDevice::Stop() { stopped_ = true; }

// Before Start this only notes the device as attached, and Start announces it. Afterwards the
// event is raised directly, so the call belongs on the loop's thread.
void SimulatedAudioDevice::Plug() {
  if (attached_) return;
  attached_ = true;
  if (!started_ || stopped_) return;
  const HidDeviceProperties properties = Properties();
  if (HidMatchesAny(filters_, properties)) events_->DeviceMatched(properties);
}

void SimulatedAudioDevice::Unplug() {
  if (!attached_) return;
  attached_ = false;
  if (!started_ || stopped_) return;
  const HidDeviceProperties properties = Properties();
  if (HidMatchesAny(filters_, properties)) events_->DeviceRemoved(properties);
}

// The other device is only announced: nothing is stored for it, and SetOutputReport still accepts
// `kPath` alone.
void SimulatedAudioDevice::PlugOther(HidDeviceProperties device) {
  if (!started_ || stopped_ || !HidMatchesAny(filters_, device)) return;
  events_->DeviceMatched(device);
}

SimulatedAudioDevice::Mode SimulatedAudioDevice::CurrentMode() const { return mode_; }

std::vector<std::vector<std::uint8_t>> SimulatedAudioDevice::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::vector<std::string> SimulatedAudioDevice::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

bool SimulatedAudioDevice::SetOutputReport(const std::string& path, std::uint8_t reportId,
                                           std::span<const std::uint8_t> report) {
  if (path != kPath || !attached_ || stopped_ || report.size() < 2 || report[0] != reportId) return false;
  // Byte 1 is the length of the text, and padding after the text is ignored: for "reboot" it is 6,
  // and bytes 2 to 7 are read.
  const std::size_t length = report[1];
  if (2 + length > report.size()) return false;
  const std::string command(report.begin() + 2, report.begin() + 2 + static_cast<std::ptrdiff_t>(length));
  {
    // Recorded before the behaviour settings apply, so silenced and unknown commands are listed
    // too, while refused reports are not.
    std::lock_guard lock(mutex_);
    frames_.emplace_back(report.begin(), report.end());
    commands_.push_back(command);
  }
  // The write succeeds but has no further effect: a silenced "reboot" does not switch the mode
  // either.
  if (behaviour_.silentCommands.count(command)) return true;
  if (auto raw = behaviour_.rawAnswers.find(command); raw != behaviour_.rawAnswers.end()) {
    Deliver(raw->second);
    return true;
  }

  if (command == "get_type") Answer(command, identity_.type);
  else if (command == "get_hw_ver") Answer(command, identity_.hwVer);
  else if (command == "get_sw_ver") Answer(command, identity_.swVer);
  else if (command == "get_git_rev") Answer(command, identity_.gitRev);
  else if (command == "get_date") Answer(command, identity_.date);
  else if (command == "get_line_mode") Answer(command, identity_.lineMode);
  else if (command == "get_storage_id") Answer(command, identity_.storageId);
  else if (command == "get_update_flag") Answer(command, std::to_string(behaviour_.updateFlag));
  else if (command == "remount_disk") {
    if (hooks_.mountVolume) hooks_.mountVolume();
    Answer(command, "OK");
  } else if (command == "kernel_1") {
    Answer(command, behaviour_.modeSwitchWait);
    SwitchMode(Mode::update);
  } else if (command == "reboot") {
    Answer(command, behaviour_.modeSwitchWait);
    SwitchMode(Mode::normal);
  } else if (command == "start_update") {
    // Without a hook the hand-over counts as done.
    const bool handed_over = !hooks_.firmwareHandedOver || hooks_.firmwareHandedOver();
    installing_ = handed_over;
    install_index_ = 0;
    Answer(command, handed_over ? behaviour_.startUpdateAnswer : "FAIL");
  } else if (command == "get_state") {
    if (installing_ && !behaviour_.installStates.empty()) {
      // Each poll moves one state on and the last one repeats: with three states the indexes run
      // 0, 1, 2, 2 and so on.
      const std::size_t at = std::min(install_index_, behaviour_.installStates.size() - 1);
      ++install_index_;
      Answer(command, behaviour_.installStates[at]);
    } else if (mode_ == Mode::update) {
      Answer(command, "0");
    } else {
      Answer(command, behaviour_.finalState);
    }
  }
  return true;
}

void SimulatedAudioDevice::Answer(const std::string&, const std::string& text) {
  std::vector<std::uint8_t> report(static_cast<std::size_t>(std::max(identity_.maxInputReportSize, 2)), 0);
  report[0] = 0x3F;
  // The text is cut to what fits: 255 for the length byte, and 62 in a 64-byte report after its
  // two leading bytes.
  const std::size_t length = std::min<std::size_t>({text.size(), 255, report.size() - 2});
  report[1] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) report[2 + i] = static_cast<std::uint8_t>(text[i]);
  Deliver(std::move(report));
}

void SimulatedAudioDevice::Deliver(std::vector<std::uint8_t> report) {
  if (report.size() > input_buffer_size_) report.resize(input_buffer_size_);
  auto deliver = [this, report] {
    // Attachment is checked when the answer falls due, not when it is queued. With an answer delay
    // of 50 ms and a drop after 20 ms the answer is lost, unless the device is back by then.
    if (attached_ && !stopped_) events_->InputReport(kPath, report);
  };
  if (behaviour_.answerDelay.count() > 0) {
    loop_.Schedule(behaviour_.answerDelay, std::chrono::milliseconds{0}, deliver);
  } else {
    loop_.Post(deliver);
  }
}

void SimulatedAudioDevice::SwitchMode(Mode target) {
  if (!behaviour_.dropsOff) {
    mode_ = target;  // switches in place: never re-enumerates
    // A running install survives only a switch to update mode; a switch to normal ends it, and
    // get_state then answers `finalState`.
    installing_ = installing_ && target == Mode::update;
    if (target == Mode::update && hooks_.mountVolume) hooks_.mountVolume();
    return;
  }
  loop_.Schedule(behaviour_.dropAfter, std::chrono::milliseconds{0}, [this, target] {
    Unplug();
    mode_ = target;
    installing_ = installing_ && target == Mode::update;
    if (!behaviour_.returns) return;
    loop_.Schedule(behaviour_.returnAfter, std::chrono::milliseconds{0}, [this, target] {
      // The mount hook runs before Plug, so a listener that reacts to DeviceMatched comes after
      // it.
      if (target == Mode::update && hooks_.mountVolume) hooks_.mountVolume();
      Plug();
    });
  });
}
