#pragma once

#include <string>
#include <vector>

#include "CaptureTypes.h"
#include "V4l2StreamIo.h"

// Lists the video capture devices: every node under `sysfsClassRoot` (normally
// "/sys/class/video4linux") whose device node in `devRoot` answers VIDIOC_QUERYCAP with video
// capture among its device caps (a UVC camera's metadata node is left out), in node-number order,
// with its MJPEG and other discrete frame sizes and the model id from the USB device's idVendor
// and idProduct. A node that cannot be opened or queried is left out; nothing throws.
std::vector<CaptureDevice> DiscoverCaptureDevices(V4l2StreamIo& io, const std::string& sysfsClassRoot = "/sys/class/video4linux",
                                                  const std::string& devRoot = "/dev");
