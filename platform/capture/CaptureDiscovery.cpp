/*
 * Scans the sysfs class folder for video nodes, sorts them by number and probes each through the
 * injected V4l2StreamIo. A node that passes the capability test gets its frame sizes from the
 * driver and its model id from sysfs files. Device access goes through the interface while sysfs
 * is read directly, so a scripted run needs a matching folder tree as well. Descriptors are closed
 * before the next node is probed.
 */
#include "CaptureDiscovery.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Reads an id of up to four hex digits, such as "046d", which gives 1133. The stream extraction
// strips the trailing newline, and any leftover character makes the whole text invalid.
std::optional<unsigned> ReadHexFile(const fs::path& path) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text.empty() || text.size() > 4) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0' || value > 0xFFFF) return std::nullopt;
  return static_cast<unsigned>(value);
}

// The USB device folder above a video node: the first ancestor of its "device" link that holds
// idVendor and idProduct.
fs::path UsbDeviceFolder(const fs::path& node) {
  std::error_code error;
  // The link must be resolved first: parent_path works on the text alone and would otherwise climb
  // the class folder instead of the device tree.
  fs::path folder = fs::canonical(node / "device", error);
  if (error) return {};
  // Looks at the resolved folder and at most three ancestors.
  for (int level = 0; level < 4 && !folder.empty(); ++level, folder = folder.parent_path()) {
    if (fs::exists(folder / "idVendor", error) && fs::exists(folder / "idProduct", error)) return folder;
    if (folder == folder.root_path()) break;
  }
  return {};
}

std::optional<int> NodeNumber(const std::string& name) {
  // Allows one to five digits after "video", so the number is at most 99999 and cannot overflow an
  // int.
  if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 10) return std::nullopt;
  int number = 0;
  for (std::size_t i = 5; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::vector<CaptureFormat> ListFormats(V4l2StreamIo& io, int fd) {
  std::vector<CaptureFormat> formats;
  // The driver ends each list by failing the request; the fixed limits end the loops even if it
  // never does.
  for (std::uint32_t index = 0; index < 64; ++index) {
    v4l2_fmtdesc description{};
    description.index = index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (io.ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0) break;
    for (std::uint32_t sizeIndex = 0; sizeIndex < 256; ++sizeIndex) {
      v4l2_frmsizeenum size{};
      size.index = sizeIndex;
      size.pixel_format = description.pixelformat;
      if (io.ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
      // Stepwise and continuous ranges have no single width and height to list, so such a format
      // adds no entries.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
      CaptureFormat format;
      format.fourcc = description.pixelformat;
      format.width = static_cast<int>(size.discrete.width);
      format.height = static_cast<int>(size.discrete.height);
      format.name = FourccName(format.fourcc) + " " + std::to_string(format.width) + "x" + std::to_string(format.height);
      formats.push_back(std::move(format));
    }
  }
  return formats;
}

std::optional<CaptureDevice> Describe(V4l2StreamIo& io, const fs::path& sysfsNode, const std::string& devicePath) {
  const int fd = io.open(devicePath, O_RDWR | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  v4l2_capability capability{};
  std::optional<CaptureDevice> device;
  if (io.ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
    // capabilities describes the whole physical device, device_caps just this node. Without this
    // choice, a camera's metadata node could look like a capture node.
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
                                                                                     : capability.capabilities;
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0) {
      device.emplace();
      const auto* card = reinterpret_cast<const char*>(capability.card);
      // Bounded by the array size, so a card name that fills the field without a terminator is not
      // read past its end.
      device->localizedName.assign(card, strnlen(card, sizeof(capability.card)));
      device->path = devicePath;
      device->formats = ListFormats(io, fd);
      const fs::path usb = UsbDeviceFolder(sysfsNode);
      if (!usb.empty()) {
        device->sysfsPath = usb.string();
        const auto vendor = ReadHexFile(usb / "idVendor");
        const auto product = ReadHexFile(usb / "idProduct");
        // Both ids are needed; otherwise modelID stays empty though sysfsPath is set.
        if (vendor && product) device->modelID = ModelIdFor(*vendor, *product);
      }
    }
  }
  // Reached on every path after a successful open, so a rejected node is closed too.
  io.close(fd);
  return device;
}

}  // namespace

std::vector<CaptureDevice> DiscoverCaptureDevices(V4l2StreamIo& io, const std::string& sysfsClassRoot,
                                                  const std::string& devRoot) {
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code error;
  // With the error_code overload, a missing class folder gives an empty range and so an empty
  // result.
  for (const auto& entry : fs::directory_iterator(sysfsClassRoot, error)) {
    const std::string name = entry.path().filename().string();
    if (const auto number = NodeNumber(name)) nodes.emplace_back(*number, name);
  }
  // Pairs compare by number first, so video2 comes before video10, which sorting by name would
  // reverse.
  std::sort(nodes.begin(), nodes.end());
  std::vector<CaptureDevice> devices;
  for (const auto& [number, name] : nodes) {
    if (auto device = Describe(io, fs::path(sysfsClassRoot) / name, devRoot + "/" + name)) {
      devices.push_back(std::move(*device));
    }
  }
  return devices;
}
