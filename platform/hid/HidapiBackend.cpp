/*
 * Finds hidraw devices through udev, opens the matching ones through hidapi and turns their
 * reports into events on the loop. The monitor thread alone adds devices, first from a listing and
 * then from udev events, and each opened device gets a reader thread. `devices_` is shared with
 * SetOutputReport and Stop under `mutex_`, while shared ownership keeps a device open until its
 * last user lets go. Stop ends the monitor before it empties the map, so no device can be added
 * behind it.
 */
#include "hid/HidapiBackend.h"

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hid/HidReportDescriptor.h"

// Owns the handle and the thread that reads from it. The destructor's order matters: the reader
// must have ended before hid_close takes its handle away. The join can last about as long as the
// reader's 200 ms timeout.
struct HidapiBackend::Device {
  HidDeviceProperties properties;
  hid_device* handle = nullptr;
  std::mutex write_mutex;
  std::atomic<bool> stop{false};
  std::thread reader;
  ~Device() {
    stop = true;
    if (reader.joinable()) reader.join();
    if (handle) hid_close(handle);
  }
};

namespace {

constexpr int kFallbackReportSize = 64;

// Treats an empty text like a missing one, so PropertiesOf goes on to its HID_UNIQ or HID_NAME
// fallback.
std::optional<std::string> Text(const char* value) {
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// HID_ID reads "bus:vendor:product" in hexadecimal, for example "0003:00002E8B:00005003".
bool ParseHidId(const char* text, int& vendor, int& product) {
  if (!text) return false;
  const std::string id(text);
  const auto first = id.find(':');
  const auto second = id.find(':', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  unsigned v = 0, p = 0;
  const char* vb = id.data() + first + 1;
  const char* pb = id.data() + second + 1;
  if (std::from_chars(vb, id.data() + second, v, 16).ec != std::errc{}) return false;
  if (std::from_chars(pb, id.data() + id.size(), p, 16).ec != std::errc{}) return false;
  // For the example above, `v` is 0x2E8B (11915) and `p` is 0x5003 (20483); the mask keeps both
  // within 16 bits.
  vendor = static_cast<int>(v & 0xFFFF);
  product = static_cast<int>(p & 0xFFFF);
  return true;
}

// Sets the fallback first, so a failure further on leaves 64 bytes and no usage, and a filter that
// names a usage then rejects the device.
void ReadDescriptor(const std::string& node, HidDeviceProperties& properties) {
  properties.maxInputReportSize = kFallbackReportSize;
  const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  int size = 0;
  hidraw_report_descriptor descriptor{};
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
    descriptor.size = static_cast<__u32>(size);
    if (ioctl(fd, HIDIOCGRDESC, &descriptor) == 0) {
      if (auto summary = SummariseHidReportDescriptor({descriptor.value, descriptor.size})) {
        properties.maxInputReportSize = summary->maxInputReportSize;
        properties.usagePage = summary->usagePage;
        properties.usage = summary->usage;
      }
    }
  }
  ::close(fd);
}

std::optional<HidDeviceProperties> PropertiesOf(udev_device* raw) {
  const char* node = udev_device_get_devnode(raw);
  // Parents belong to `raw` and must not be unreferenced here; they stay valid only as long as it
  // does.
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
  if (!node || !hid) return std::nullopt;
  HidDeviceProperties properties;
  properties.path = node;
  int vendor = 0, product = 0;
  if (ParseHidId(udev_device_get_property_value(hid, "HID_ID"), vendor, product)) {
    properties.vendorId = vendor;
    properties.productId = product;
  }
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_device");
  properties.serialNumber = usb ? Text(udev_device_get_sysattr_value(usb, "serial")) : std::nullopt;
  if (!properties.serialNumber) properties.serialNumber = Text(udev_device_get_property_value(hid, "HID_UNIQ"));
  properties.product = usb ? Text(udev_device_get_sysattr_value(usb, "product")) : std::nullopt;
  if (!properties.product) properties.product = Text(udev_device_get_property_value(hid, "HID_NAME"));
  ReadDescriptor(properties.path, properties);
  return properties;
}

}  // namespace

HidapiBackend::HidapiBackend(HidRunLoop& loop) : loop_(loop) {}

HidapiBackend::~HidapiBackend() { Stop(); }

void HidapiBackend::Start(std::vector<HidFilter> filters, std::size_t inputBufferSize, HidEvents& events) {
  std::lock_guard lifecycle(lifecycle_mutex_);
  // A second Start, or one after Stop, does nothing, so `filters_` and `events_` do not change
  // once the threads read them.
  if (started_ || stopped_) return;
  started_ = true;
  filters_ = std::move(filters);
  input_buffer_size_ = inputBufferSize;
  events_ = &events;
  if (hid_init() != 0) {
    std::fprintf(stderr, "hid: hidapi could not start\n");
    return;
  }
  monitor_ = std::thread([this] { Monitor(); });
}

void HidapiBackend::Monitor() {
  udev* context = udev_new();
  if (!context) {
    std::fprintf(stderr, "hid: udev is not available\n");
    return;
  }
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor) {
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr);
    udev_monitor_enable_receiving(monitor);
  }
  // Listing after the monitor is live misses no arrival in between.
  if (udev_enumerate* list = udev_enumerate_new(context)) {
    udev_enumerate_add_match_subsystem(list, "hidraw");
    udev_enumerate_scan_devices(list);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
      if (udev_device* raw = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry))) {
        if (auto properties = PropertiesOf(raw)) Attach(*properties);
        udev_device_unref(raw);
      }
    }
    udev_enumerate_unref(list);
  }
  // Without a monitor the descriptor is -1: devices already attached are still listed, but later
  // changes go unnoticed.
  const int fd = monitor ? udev_monitor_get_fd(monitor) : -1;
  while (!stopping_ && fd >= 0) {
    pollfd entry{fd, POLLIN, 0};
    // The timeout bounds how long Stop waits for this loop to see `stopping_`.
    if (poll(&entry, 1, 200) <= 0) continue;
    udev_device* raw = udev_monitor_receive_device(monitor);
    if (!raw) continue;
    const char* action = udev_device_get_action(raw);
    const char* node = udev_device_get_devnode(raw);
    if (action && node && std::strcmp(action, "add") == 0) {
      if (auto properties = PropertiesOf(raw)) Attach(*properties);
    } else if (action && node && std::strcmp(action, "remove") == 0) {
      Detach(node);
    }
    udev_device_unref(raw);
  }
  if (monitor) udev_monitor_unref(monitor);
  udev_unref(context);
}

void HidapiBackend::Attach(const HidDeviceProperties& properties) {
  if (!HidMatchesAny(filters_, properties)) return;
  auto device = std::make_shared<Device>();
  device->properties = properties;
  device->handle = hid_open_path(properties.path.c_str());
  if (!device->handle) std::fprintf(stderr, "hid: cannot open %s\n", properties.path.c_str());
  {
    std::lock_guard lock(mutex_);
    // A device can turn up both in the listing and in an "add" event. The repeat is dropped here,
    // and destroying `device` closes the handle it has just opened.
    if (devices_.count(properties.path)) return;
    devices_[properties.path] = device;
  }
  // Posted before the reader starts, so the arrival is queued ahead of the first report.
  loop_.Post([this, properties] { events_->DeviceMatched(properties); });
  if (!device->handle) return;
  // The reader gets a plain pointer: a shared one would keep the device alive from its own thread,
  // and the destructor that stops that thread would not run.
  Device* raw = device.get();
  const std::size_t size = input_buffer_size_;
  device->reader = std::thread([this, raw, size] {
    std::vector<std::uint8_t> buffer(size);
    while (!raw->stop) {
      const int got = hid_read_timeout(raw->handle, buffer.data(), buffer.size(), 200);
      if (got < 0) break;  // the device went away; udev reports the removal
      if (got == 0) continue;
      // Copied because the next read overwrites the buffer, perhaps before the loop gets to this
      // report.
      std::vector<std::uint8_t> report(buffer.begin(), buffer.begin() + got);
      std::string path = raw->properties.path;
      loop_.Post([this, path, report] { events_->InputReport(path, report); });
    }
  });
}

void HidapiBackend::Detach(const std::string& path) {
  std::shared_ptr<Device> device;
  {
    // Only the map entry is removed under the lock; waiting for the reader happens outside it, so
    // writes to other devices are not held up.
    std::lock_guard lock(mutex_);
    auto it = devices_.find(path);
    if (it == devices_.end()) return;
    device = it->second;
    devices_.erase(it);
  }
  HidDeviceProperties properties = device->properties;
  device.reset();  // joins the reader before the removal is announced
  loop_.Post([this, properties] { events_->DeviceRemoved(properties); });
}

bool HidapiBackend::SetOutputReport(const std::string& path, std::uint8_t reportId,
                                    std::span<const std::uint8_t> report) {
  std::shared_ptr<Device> device;
  {
    // The copied pointer keeps the handle open during the write, even if Detach removes the device
    // meanwhile.
    std::lock_guard lock(mutex_);
    auto it = devices_.find(path);
    if (it != devices_.end()) device = it->second;
  }
  if (!device || !device->handle || report.empty() || report[0] != reportId) return false;
  // Declared after `device`, so the mutex is released before a last reference can destroy it.
  std::lock_guard lock(device->write_mutex);
  return hid_write(device->handle, report.data(), report.size()) == static_cast<int>(report.size());
}

void HidapiBackend::Stop() {
  std::lock_guard lifecycle(lifecycle_mutex_);
  stopped_ = true;
  stopping_ = true;
  if (monitor_.joinable()) monitor_.join();
  std::map<std::string, std::shared_ptr<Device>> devices;
  {
    std::lock_guard lock(mutex_);
    devices.swap(devices_);
  }
  devices.clear();  // joins the readers and closes the devices
  // hid_exit is left out: it is process-wide, and another back end may still be open.
}
