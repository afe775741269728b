#include "usb/SysfsUsbDevices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadAttribute(const fs::path& folder, const char* name) {
  std::ifstream in(folder / name);
  if (!in) return std::nullopt;
  std::string text;
  std::getline(in, text);
  if (in.bad()) return std::nullopt;
  return text;
}

int ReadDecimal(const fs::path& folder, const char* name) {
  auto text = ReadAttribute(folder, name);
  if (!text) return -1;
  int value = -1;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end == text->data()) return -1;
  return value;
}

std::string Canonical(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  return error ? std::string() : resolved.string();
}

// The number of a "videoN" name, or INT_MAX when it has none.
int VideoNumber(const std::string& name) {
  int number = INT_MAX;
  if (name.rfind("video", 0) != 0) return number;
  std::from_chars(name.data() + 5, name.data() + name.size(), number);
  return number;
}

}  // namespace

SysfsUsbDevices::SysfsUsbDevices(std::string sysfsRoot, std::string devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

std::optional<std::uint16_t> SysfsUsbDevices::ParseHexId(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
  if (trimmed.empty() || trimmed.size() > 4) return std::nullopt;
  unsigned value = 0;
  auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value, 16);
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<SysfsUsbDevice> SysfsUsbDevices::At(const std::string& path) const {
  std::string resolved = Canonical(path);
  if (resolved.empty() || !fs::is_directory(resolved)) return std::nullopt;
  SysfsUsbDevice device;
  device.path = resolved;
  if (auto vendor = ReadAttribute(resolved, "idVendor")) device.vendorId = ParseHexId(*vendor);
  if (auto product = ReadAttribute(resolved, "idProduct")) device.productId = ParseHexId(*product);
  device.busNumber = ReadDecimal(resolved, "busnum");
  device.deviceAddress = ReadDecimal(resolved, "devnum");
  return device;
}

std::optional<std::vector<SysfsUsbDevice>> SysfsUsbDevices::List() const {
  std::error_code error;
  fs::directory_iterator entries(fs::path(sysfsRoot_) / "bus/usb/devices", error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    std::string name = entry.path().filename().string();
    if (name.find(':') == std::string::npos) names.push_back(name);  // ':' marks an interface
  }
  std::sort(names.begin(), names.end());
  std::vector<SysfsUsbDevice> devices;
  for (const auto& name : names) {
    if (auto device = At((fs::path(sysfsRoot_) / "bus/usb/devices" / name).string())) {
      devices.push_back(std::move(*device));
    }
  }
  return devices;
}

std::optional<std::string> SysfsUsbDevices::VideoNodeOf(const SysfsUsbDevice& device) const {
  std::error_code error;
  fs::directory_iterator entries(fs::path(sysfsRoot_) / "class/video4linux", error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  int bestNumber = INT_MAX;
  for (const auto& entry : entries) {
    std::string name = entry.path().filename().string();
    // A video node's "device" link points at the USB interface, whose parent is the device.
    std::string interface = Canonical(entry.path() / "device");
    if (interface.empty() || fs::path(interface).parent_path().string() != device.path) continue;
    if (ReadDecimal(entry.path(), "index") != 0) continue;  // metadata nodes carry no controls
    int number = VideoNumber(name);
    if (!best || number < bestNumber) {
      best = (fs::path(devRoot_) / name).string();
      bestNumber = number;
    }
  }
  return best;
}

std::optional<SysfsUsbDevice> SysfsUsbDevices::DeviceOfVideoNode(const std::string& node) const {
  std::string name = fs::path(node).filename().string();
  std::string interface = Canonical(fs::path(sysfsRoot_) / "class/video4linux" / name / "device");
  if (interface.empty()) return std::nullopt;
  auto device = At(fs::path(interface).parent_path().string());
  if (!device || !device->HasDescriptor()) return std::nullopt;
  return device;
}
