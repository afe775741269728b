// Runs under umockdev-run with data/two-arrays.umockdev: two devices in a mocked sysfs and
// usbfs, 2886:0018 at 1-3 (bus 1, address 5) and 2886:0019 at 1-4 (bus 1, address 6). The mock
// answers no transfers, so every transfer fails.
#include <gtest/gtest.h>

#include <cstdlib>

#include "usb/LibusbConnector.h"

namespace {

// Without umockdev-run the queries would reach the machine's real USB bus, so SetUp skips the test
// and its body does not run.
class LibusbConnectorMockedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("UMOCKDEV_DIR")) GTEST_SKIP() << "needs umockdev-run";
  }
};

TEST_F(LibusbConnectorMockedTest, OpensByIdsOrOnlyAtTheGivenSysfsFolder) {
  struct Case {
    const char* name;
    // Vendor id, product id and sysfs folder; with an empty folder the ids alone decide.
    UsbDeviceQuery query;
    bool matched;
  };
  const Case cases[] = {
      {"ids", {0x2886, 0x0018, {}}, true},
      {"other ids", {0x2886, 0x0019, {}}, true},
      {"absent ids", {0x2886, 0x0020, {}}, false},
      {"at its folder", {0x2886, 0x0018, "/sys/bus/usb/devices/1-3"}, true},
      {"folder of the other device", {0x2886, 0x0019, "/sys/bus/usb/devices/1-3"}, false},
      {"folder that does not exist", {0x2886, 0x0018, "/sys/bus/usb/devices/9-9"}, false},
  };
  // The expected outcomes are the same with the first connector option off and on.
  for (bool detach : {false, true}) {
    LibusbConnector connector({detach, 0});
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (detach ? " (detached)" : ""));
      UsbOpenOutcome outcome = connector.Open(c.query);
      // Finding no match is not an error: the bus was still listed, and openResult stays 0 because
      // no open failed. Just matched and the transport tell the cases apart.
      EXPECT_EQ(outcome.code, UsbOpenOutcome::kListed);
      EXPECT_FALSE(outcome.descriptorFailed);
      EXPECT_EQ(outcome.matched, c.matched);
      EXPECT_EQ(outcome.openResult, 0);
      EXPECT_EQ(outcome.transport != nullptr, c.matched);
    }
  }
}

TEST_F(LibusbConnectorMockedTest, ATransferTheDeviceDoesNotAnswerFailsWithoutWritingPastTheBuffer) {
  LibusbConnector connector;
  UsbOpenOutcome outcome = connector.Open({0x2886, 0x0018, {}});
  ASSERT_NE(outcome.transport, nullptr);
  // The transfer is given the first 8 of 12 bytes. The rest are a guard, and index 8 is the first
  // byte that an overrun would change.
  std::array<std::uint8_t, 12> buffer{};
  buffer.fill(0xAB);
  int result = outcome.transport->Control({0xC0, 0, 0xC0, 0x15}, std::span(buffer.data(), 8),
                                          std::chrono::milliseconds(100));
  EXPECT_LT(result, 0);
  EXPECT_EQ(buffer[8], 0xAB);
}

}  // namespace
