#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One mode a capture device offers: a pixel format at one frame size.
struct CaptureFormat {
  std::uint32_t fourcc = 0;
  // Built from the fourcc, not the driver's description, so every MJPEG mode's name holds
  // "MJPEG": "MJPEG 4992x1248", "YUYV 1920x1080".
  std::string name;
  int width = 0;
  int height = 0;
};

// One video capture device as discovery found it.
struct CaptureDevice {
  std::string localizedName;  // the driver's card name
  // "UVC Camera VendorID_<decimal> ProductID_<decimal>" for USB devices; empty when the ids
  // cannot be read.
  std::string modelID;
  std::string path;        // device node, "/dev/videoN"
  std::string sysfsPath;   // the USB device's sysfs folder, empty when not found
  std::vector<CaptureFormat> formats;
  bool hasVideo() const { return !formats.empty(); }
};

// "MJPEG" for MJPG and JPEG, else the four characters with trailing spaces dropped.
std::string FourccName(std::uint32_t fourcc);
// "UVC Camera VendorID_<vendor> ProductID_<product>".
std::string ModelIdFor(unsigned vendor, unsigned product);
