/*
 * Ties device discovery and session creation to one shared V4l2StreamIo. The two root paths are
 * used by discovery alone; a session opens the path given in its CaptureDevice.
 */
#pragma once

#include <memory>
#include <string>

#include "CaptureSession.h"
#include "V4l2StreamIo.h"

// This machine's V4L2 devices (or a scripted V4l2StreamIo's), with MJPEG sessions.
class V4l2CaptureBackend final : public CaptureBackend {
 public:
  explicit V4l2CaptureBackend(std::shared_ptr<V4l2StreamIo> io = MakeLinuxV4l2StreamIo(),
                              std::string sysfsClassRoot = "/sys/class/video4linux", std::string devRoot = "/dev");
  std::vector<CaptureDevice> discoverDevices() override;
  std::unique_ptr<CaptureSession> createSession() override;

 private:
  std::shared_ptr<V4l2StreamIo> io_;
  std::string sysfsClassRoot_;
  std::string devRoot_;
};
