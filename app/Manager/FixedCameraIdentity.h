#pragma once

#include "Manager/CameraIdentity.h"

// Test double: fixed texts; counts the unique-id reads.
class FixedCameraIdentity : public CameraIdentity {
 public:
  std::string firmwareVersion() override { return firmware; }
  std::string vendorId() override { return vendor; }
  std::string productId() override { return product; }
  std::string getXuid() override {
    ++xuidReads;
    return xuid;
  }

  std::string firmware = "2.0.7", vendor = "0x2e1a", product = "0x4c01", xuid = "XU-0042";
  int xuidReads = 0;
};
