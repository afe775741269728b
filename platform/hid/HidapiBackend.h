#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hid/HidBackend.h"
#include "hid/HidRunLoop.h"

// HID devices through hidapi's hidraw back end, with arrivals and removals noticed by a libudev
// monitor. Identity comes from udev (USB "serial" and "product", else HID_UNIQ and HID_NAME);
// the input report size and top-level usage come from the report descriptor (64 when it cannot
// be read). A device that cannot be opened (usually missing permissions) is still reported;
// writes to it fail. One reader thread per device and one monitor thread post into `loop`.
class HidapiBackend : public HidBackend {
 public:
  explicit HidapiBackend(HidRunLoop& loop);
  ~HidapiBackend() override;

  void Start(std::vector<HidFilter> filters, std::size_t inputBufferSize, HidEvents& events) override;
  bool SetOutputReport(const std::string& path, std::uint8_t reportId,
                       std::span<const std::uint8_t> report) override;
  void Stop() override;

 private:
  struct Device;
  void Monitor();
  void Attach(const HidDeviceProperties& properties);
  void Detach(const std::string& path);

  HidRunLoop& loop_;
  HidEvents* events_ = nullptr;
  std::vector<HidFilter> filters_;
  std::size_t input_buffer_size_ = 64;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Device>> devices_;
  std::mutex lifecycle_mutex_;  // Start and Stop may come from different threads
  std::thread monitor_;
  bool started_ = false;
  bool stopped_ = false;
};
