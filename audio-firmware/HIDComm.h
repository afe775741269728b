#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"
#include "HIDDevice.h"
#include "hid/HidBackend.h"

// One device as a command channel. Shared by reference: the device-information queries fill
// `deviceInfo` in place. Called on the HID thread.
class HIDComm {
 public:
  HIDComm(HIDDevice device, HidBackend& backend, PrintLine print);

  HIDDevice deviceInfo;

  // Sends `command` with white space and line breaks trimmed from both ends. False when the
  // frame was refused or the write failed; a failed write is caught by the sender's retry.
  bool sendCommad(std::string_view command, std::optional<std::span<const std::uint8_t>> payload = std::nullopt);
  // Sends one command frame as output report 0x3F; an oversize frame is refused with "Output
  // data too large for USB report".
  bool write(std::span<const std::uint8_t> command, std::optional<std::span<const std::uint8_t>> payload);

  // The frame: 0x3F, L, command, [P, payload], 0x00, zeros up to `reportSize`. Empty when L or P
  // exceeds 255 or the content with its 0x00 does not fit in `reportSize`.
  static std::optional<std::vector<std::uint8_t>> commandFrame(std::span<const std::uint8_t> command,
                                                               std::optional<std::span<const std::uint8_t>> payload,
                                                               int reportSize);
  // The text of a report: without its first byte when `removeId`, each byte as the character of
  // the same code (Latin-1, returned as UTF-8), cut at the first NUL when `cleanGarbage`, trimmed.
  static std::string convertByteDataToString(std::span<const std::uint8_t> report, bool removeId, bool cleanGarbage);

  static constexpr std::uint8_t kReportId = 0x3F;

 private:
  HidBackend& backend_;
  PrintLine print_;
};
