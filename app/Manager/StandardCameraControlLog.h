#pragma once

#include "Manager/CameraControlLog.h"

// Standard output (one write per line) and syslog(3).
class StandardCameraControlLog : public CameraControlLog {
 public:
  void print(std::string_view line) override;
  void system(std::string_view line) override;
};
