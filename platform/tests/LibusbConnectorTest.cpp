#include "usb/LibusbConnector.h"

#include <gtest/gtest.h>

namespace {

// Whatever this machine's bus holds (often nothing, and no usbfs at all), an id pair no device
// carries opens nothing, and every path through the library starts and leaves it cleanly.
TEST(LibusbConnectorTest, AnAbsentDeviceOpensNothing) {
  for (bool detach : {false, true}) {
    LibusbConnector connector({detach, 0});
    for (const std::string& path : {std::string(), std::string("/nonexistent/usb/device")}) {
      UsbOpenOutcome outcome = connector.Open({0xfffe, 0xfffd, path});
      EXPECT_TRUE(outcome.code == UsbOpenOutcome::kListed || outcome.code == UsbOpenOutcome::kLibraryFailed ||
                  outcome.code == UsbOpenOutcome::kNoDevices);
      EXPECT_FALSE(outcome.matched);
      EXPECT_EQ(outcome.transport, nullptr);
    }
  }
}

}  // namespace
