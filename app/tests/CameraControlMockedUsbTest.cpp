// Runs under umockdev-run with platform/tests/data/two-arrays.umockdev (2886:0018 and
// 2886:0019, answering no transfers): the managers over the real libusb back end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Manager/ReSpeakerManager.h"
#include "Manager/USBManager.h"
#include "dispatch/ManualMainQueue.h"
#include "usb/LibusbConnector.h"

namespace {

// Collects the lines of both channels in one list, so a test can check that nothing was logged.
class NullLog : public CameraControlLog {
 public:
  void print(std::string_view line) override { lines.emplace_back(line); }
  void system(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class CameraControlMockedUsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // umockdev-run sets this variable. Without it the test is skipped, so no real USB device is
    // touched.
    if (!std::getenv("UMOCKDEV_DIR")) GTEST_SKIP() << "needs umockdev-run";
  }
};

TEST_F(CameraControlMockedUsbTest, TheArrayOpensAndAnUnansweredReadIsZero) {
  auto log = std::make_shared<NullLog>();
  ReSpeakerManager array({std::make_shared<LibusbConnector>(), log});
  EXPECT_TRUE(array.checkRespeaker());
  EXPECT_EQ(array.status(), 0u);
  // Zero is also a possible angle, so a caller cannot tell an unanswered read from a real
  // direction by the value.
  EXPECT_EQ(array.getDoaAngle(), 0);
  EXPECT_EQ(array.getVoice(), 0);
  EXPECT_TRUE(log->lines.empty());
}

TEST_F(CameraControlMockedUsbTest, ACameraThatAnswersNothingYieldsTheFailureValues) {
  auto main = std::make_shared<ManualMainQueue>();
  USBManager::Dependencies d;
  d.connector = std::make_shared<LibusbConnector>(LibusbConnector::Options{true, 0});
  d.mainQueue = main;
  // One manual queue plays both roles, so queued work runs on this thread, when Drain is called.
  d.backgroundQueue = main;
  d.log = std::make_shared<NullLog>();
  // Waits between transfers take no real time.
  d.sleep = [](std::chrono::milliseconds) {};
  auto manager = USBManager::create(d);
  ASSERT_EQ(manager->openUSBFromVID(0x2886, 0x0019), 0);
  ASSERT_TRUE(manager->isConnect());
  EXPECT_EQ(manager->vendor_id(), "0x2886");
  EXPECT_EQ(manager->product_id(), "0x0019");
  manager->getInfo();
  EXPECT_EQ(manager->api_version(), 0);
  EXPECT_EQ(manager->chipId(), "");
  // Checked before Drain: the callback has already run when getCameraFormat returns, with a zero
  // width and no index.
  bool chosen = false;
  manager->getCameraFormat(std::vector<CaptureFormatDescription>{{"MJPEG", 4992, 1248}},
                           [&](CameraFormat f, std::optional<std::size_t> i) { chosen = f.width == 0 && !i; });
  EXPECT_TRUE(chosen);
  // Starts as true, so false at the end proves that the callback ran and reported failure.
  bool set = true;
  manager->setBrightness(0.5, [&](bool ok) { set = ok; });
  main->Drain();
  EXPECT_FALSE(set);
  manager->closeUSB();
  EXPECT_FALSE(manager->isConnect());
}

}  // namespace
