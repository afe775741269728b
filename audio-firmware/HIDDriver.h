#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "HIDComm.h"
#include "HIDDeviceData.h"
#include "HIDDriverDelegate.h"
#include "OstrelExport.h"
#include "hid/HidBackend.h"

// The HID manager wrapper: matches the devices of its filters through a back end, reports them
// to its delegate and routes every input report to the answer handling. Runs on the HID thread;
// `waitCommand` and `backupHIDComm` belong to that thread too.
class OSTREL_EXPORT HIDDriver : public HidEvents {
 public:
  HIDDriver(std::vector<HIDDeviceData> vp, int reportSize, HidBackend& backend, PrintLine print);

  HIDDriverDelegate* delegate = nullptr;
  std::string waitCommand;
  std::shared_ptr<HIDComm> backupHIDComm;

  const std::vector<HIDDeviceData>& vp() const { return vp_; }
  int reportSize() const { return report_size_; }

  // Begins device matching; devices already attached are reported first.
  void start();
  void restart();
  // Ends matching; no callback comes afterwards.
  void close();

  void rawDeviceAdded(const HidDeviceProperties& device);
  void rawDeviceRemoved(const HidDeviceProperties& device);
  void read(const std::string& sender, std::span<const std::uint8_t> report);

  // Routes one input report by `waitCommand`. Reports from any device other than the one
  // commands go to are dropped.
  void AnalysisResponce(std::span<const std::uint8_t> report);
  // One step of the device-information chain: 0 when complete (`answer` holds the storage id),
  // -99 when it goes on or the report was dropped.
  int HidGetDeviceInfoResponce(std::span<const std::uint8_t> report, std::vector<std::uint8_t>& answer);

  // The answer text of a report (bytes 2 to n+1, n being byte 1); empty when n is 0 or does not
  // fit in the report.
  static std::optional<std::vector<std::uint8_t>> cutAnswer(std::span<const std::uint8_t> report);
  static constexpr const char* kInfoPrefix = "get_deviceInfo.";

 private:
  void DeviceMatched(const HidDeviceProperties& device) override { rawDeviceAdded(device); }
  void DeviceRemoved(const HidDeviceProperties& device) override { rawDeviceRemoved(device); }
  void InputReport(const std::string& path, std::span<const std::uint8_t> report) override { read(path, report); }

  std::vector<HIDDeviceData> vp_;
  int report_size_;
  HidBackend& backend_;
  PrintLine print_;
  bool started_ = false;
};
