#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hid/HidTypes.h"

// Receives what a back end sees. Every call arrives on the HID run loop the back end was made
// with, in the order the events happened.
class HidEvents {
 public:
  virtual ~HidEvents() = default;
  virtual void DeviceMatched(const HidDeviceProperties& device) = 0;
  // Carries the properties learnt when the device arrived: a gone device cannot be asked.
  virtual void DeviceRemoved(const HidDeviceProperties& device) = 0;
  // The bytes of one input report, report id first, at most the input buffer size long.
  virtual void InputReport(const std::string& path, std::span<const std::uint8_t> report) = 0;
};

// HID device matching, input reports and output reports.
class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // Begins matching: devices already attached are reported first, later arrivals and removals
  // as they happen. Reports longer than `inputBufferSize` are cut to it. Called once.
  virtual void Start(std::vector<HidFilter> filters, std::size_t inputBufferSize, HidEvents& events) = 0;
  // Sends one output report; `report` starts with `reportId`. False when the device is unknown,
  // gone or refused the write. Any thread.
  virtual bool SetOutputReport(const std::string& path, std::uint8_t reportId,
                               std::span<const std::uint8_t> report) = 0;
  // Ends matching and joins the back end's own threads; no event is posted afterwards.
  virtual void Stop() = 0;
};
