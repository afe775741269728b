#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "usb/RecordedUsbRequest.h"
#include "usb/UvcTransport.h"

// A camera that answers every control request the suite sends, keeps its state and records each
// request. It stands in for the camera in tests and where none is attached.
//
// Processing unit (wIndex 0x0200): brightness 0x02, contrast 0x03, power-line frequency 0x05,
// saturation 0x07, sharpness 0x08, gamma 0x09: GET_CUR/MIN/MAX/RES/DEF answer signed 16-bit
// little-endian values (1 byte for power-line frequency, so an 8-byte read is a short answer);
// SET_CUR outside the range stalls. Extension unit 3 (wIndex 0x0300): info 0x01 (28 bytes),
// command 0x02 (61 bytes; a set stores the command, a get answers its reply), resolution 0x04
// (14 bytes from protocol version 4, 8 below; a set of a mode not in the table stalls), update
// 0x06 (set: 1 byte, the mode value; get: 60 bytes from the status script), vertical field of
// view 0x08 (4 bytes) and direction 0x0B (12 bytes) from protocol version 5. Extension unit 4
// (wIndex 0x0400): machine id 0x12 (32 bytes). GET_LEN answers each extension control's length.
// Anything else stalls (kUsbErrorPipe); an unplugged camera answers kUsbErrorNoDevice.
// Threads: every member is safe to call from any thread.
class SimulatedCamera : public UvcTransport {
 public:
  struct Mode {
    std::uint16_t width = 0, height = 0, hfov = 0, vfov = 0, max_hfov = 0, max_vfov = 0, type = 0;
  };
  struct PuControl {
    std::int16_t min = 0, max = 0, cur = 0, def = 0, res = 1;
  };
  struct UpdateStatus {
    std::uint8_t status = 0, progress = 0;
    std::string message;
  };
  using DoaReading = std::array<std::uint8_t, 12>;

  SimulatedCamera();  // protocol version 5, the two panorama modes, plausible ranges

  int Control(const UsbSetup& setup, std::span<std::uint8_t> data,
              std::chrono::milliseconds timeout) override;

  // Camera description. Texts are raw bytes: a text as long as its field has no terminator.
  void SetApiVersion(std::uint16_t version);
  void SetFirmwareText(const std::string& text);  // at most 26 bytes used
  void SetMachineId(const std::string& text);     // at most 32 bytes used
  // The reply (at most 60 bytes) a get of the command control gives after that command.
  void SetCommandReply(const std::string& command, const std::string& reply);
  void SetPuControl(std::uint8_t selector, PuControl control);
  void SetModes(std::vector<Mode> modes);  // the first is current
  void SetDoaReadings(std::vector<DoaReading> readings);  // one per read; the last repeats
  void SetUpdateScript(std::vector<UpdateStatus> script);  // one per read; the last repeats
  static DoaReading Doa(std::int32_t type, bool valid, std::int32_t angle);

  // Misbehaviour.
  void InjectFault(SimulatedUsbFault fault);
  void SetUnplugged(bool unplugged);

  // What happened.
  std::vector<RecordedUsbRequest> Requests() const;
  void ClearRequests();
  PuControl PuControlOf(std::uint8_t selector) const;
  Mode CurrentMode() const;
  std::uint16_t VerticalFov() const;
  std::vector<std::uint8_t> UpdateModeWrites() const;  // every value written to the update control
  std::string LastCommand() const;

 private:
  int Answer(const UsbSetup& setup, std::span<std::uint8_t> data);
  int ProcessingUnit(const UsbSetup& setup, std::span<std::uint8_t> data);
  int ExtensionUnit(std::uint8_t unit, const UsbSetup& setup, std::span<std::uint8_t> data);
  std::optional<std::size_t> ExtensionLength(std::uint8_t unit, std::uint8_t selector) const;
  std::optional<int> TakeFault(const UsbSetup& setup, std::size_t* answerLimit);

  mutable std::mutex mutex_;
  std::uint16_t apiVersion_ = 5;
  std::string firmware_;
  std::string machineId_;
  std::map<std::string, std::string> replies_;
  std::string lastCommand_;
  std::map<std::uint8_t, PuControl> pu_;
  std::vector<Mode> modes_;
  std::size_t currentMode_ = 0;
  std::uint16_t verticalFov_ = 0;
  std::vector<DoaReading> doa_;
  std::size_t doaIndex_ = 0;
  std::vector<UpdateStatus> updateScript_;
  std::size_t updateIndex_ = 0;
  std::vector<std::uint8_t> updateWrites_;
  std::vector<SimulatedUsbFault> faults_;
  bool unplugged_ = false;
  std::vector<RecordedUsbRequest> requests_;
};
