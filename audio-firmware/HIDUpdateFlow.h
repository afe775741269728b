#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The audio-device update state; the raw value is also the progress number the updater shows.
enum class HIDUPDATE_FLOW : int {
  UAC_UPDATE_FLOW_IDLE = 0,
  UAC_UPDATE_FLOW_CHECK_FW_FILE = 1,
  UAC_UPDATE_FLOW_GET_VER = 2,
  UAC_UPDATE_FLOW_SET_HW_VER = 3,
  UAC_UPDATE_FLOW_SET_FORCE_UPDATE_MODE = 4,
  UAC_UPDATE_FLOW_CHECK_UPDATE_FLAG = 5,
  UAC_UPDATE_FLOW_REMOUNT_USB_STORAGE = 6,
  UAC_UPDATE_FLOW_GET_STATUS_0 = 7,
  UAC_UPDATE_FLOW_ENTRY_INTO_UPDATE_MODE = 8,
  UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_UPDATE_MODE = 9,
  UAC_UPDATE_FLOW_CHECK_DEVICE = 10,
  UAC_UPDATE_FLOW_GET_USB_STORAGE = 11,
  UAC_UPDATE_FLOW_UPLOAD_FW_FILE = 12,
  UAC_UPDATE_FLOW_START_UPDATE = 13,
  UAC_UPDATE_FLOW_GET_STATUS_1 = 14,
  UAC_UPDATE_FLOW_ENTRY_INTO_NORMAL_MODE = 15,
  UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_NORMAL_MODE = 16,
  UAC_UPDATE_FLOW_GET_HID_DEVICE = 17,
  UAC_UPDATE_FLOW_GET_STATUS_2 = 18,
  UAC_UPDATE_FLOW_ERROR_HANDLE_0 = 0xE0,
  UAC_UPDATE_FLOW_ERROR_HANDLE_1 = 0xE1,
  UAC_UPDATE_FLOW_PASS_HANDLE = 0xF0,
  UAC_UPDATE_FLOW_FINISH = 0xFF,
};

// The target of a mode switch: "reboot" for normal, "kernel_1" for update.
enum class HIDMODE { normal, update };

constexpr int RawValue(HIDUPDATE_FLOW state) { return static_cast<int>(state); }
// The state whose raw value is one more.
constexpr HIDUPDATE_FLOW NextState(HIDUPDATE_FLOW state) { return static_cast<HIDUPDATE_FLOW>(RawValue(state) + 1); }
// IDLE to GET_STATUS_2: the states that report progress.
constexpr bool ReportsProgress(HIDUPDATE_FLOW state) { return RawValue(state) >= 0 && RawValue(state) <= 18; }

// Device state names, indexed by the answer to "get_state".
inline constexpr std::array<std::string_view, 10> strState{
    "Init State", "Finished", "Vendor is not match", "Newer version", "HW version not compatible",
    "Write FW done", "Unknown", "Unknown", "Processing", "Upgrage fail"};

// "Invalid state!![<name>]" for a magnitude up to 9, else "Invalid state!![state = 0x%02X]" of
// the low 32 bits.
std::string InvalidStateMessage(std::int64_t state);
// A decimal number as the device writes it: optional sign, digits only, nothing around them,
// within 64 bits, valid UTF-8. Empty otherwise.
std::optional<std::int64_t> DecimalAnswer(std::span<const std::uint8_t> answer);
bool IsValidUtf8(std::span<const std::uint8_t> text);
