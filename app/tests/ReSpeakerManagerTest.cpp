/*
 * Runs a ReSpeakerManager against a simulated USB bus and microphone array, so that opening,
 * vendor reads and decoding are checked without hardware. The fixture hands the manager the bus
 * and the log; the array takes part once a test adds it to the bus and checkRespeaker opens it.
 * Reads come after that, and the array's request list shows which transfers were really sent. The
 * order matters, because a read before a successful open answers 0 and sends nothing.
 */
#include "Manager/ReSpeakerManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "usb/SimulatedMicArray.h"
#include "usb/SimulatedUsbConnector.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordingLog : public CameraControlLog {
 public:
  void print(std::string_view line) override { printed.emplace_back(line); }
  void system(std::string_view line) override { systemLines.emplace_back(line); }
  std::vector<std::string> printed, systemLines;
};

class ReSpeakerManagerTest : public ::testing::Test {
 protected:
  // The manager gets the bus and log that the fixture holds at this moment, so a test that
  // replaces either one must do so before calling Make.
  ReSpeakerManager Make() { return ReSpeakerManager({bus, log}); }
  std::shared_ptr<SimulatedMicArray> array = std::make_shared<SimulatedMicArray>();
  std::shared_ptr<SimulatedUsbConnector> bus = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
};

TEST(ReSpeakerDecodingTest, ByteOneAddsTwoHundredFiftySixOnlyWhenItIsOne) {
  struct Case {
    std::uint8_t low, high;
    int value;
  };
  // 0x2C with high byte 1 gives 44 + 256 = 300, and 0x67 gives 103 + 256 = 359. A high byte of 2
  // or 0xFF adds nothing, so this is not a plain 16-bit little-endian read.
  for (const Case& c : {Case{0x2C, 0x01, 300}, Case{0x5A, 0x00, 90}, Case{0x5A, 0x02, 90}, Case{0x67, 0x01, 359},
                        Case{0x01, 0x00, 1}, Case{0xFF, 0xFF, 255}}) {
    EXPECT_EQ(ReSpeakerManager::decodeValue(c.low, c.high), c.value) << int(c.low) << " " << int(c.high);
  }
}

TEST_F(ReSpeakerManagerTest, CheckRespeakerAnswersTheOpenOutcome) {
  struct Case {
    const char* name;
    std::function<void(SimulatedUsbConnector&, std::shared_ptr<SimulatedMicArray>)> bus;
    bool found;
    std::uint64_t status;
    std::vector<std::string> systemLines, printed;
  };
  // The result and the status are separate answers: a missing or refused array is "not found" with
  // status 0, while status 1 and 2 are kept for a library that won't load and an enumeration
  // without devices.
  const std::vector<Case> cases = {
      {"attached", [](auto& b, auto a) { b.AddDevice(0x2886, 0x0018, a); }, true, 0, {}, {}},
      {"other devices only", [](auto& b, auto a) { b.AddDevice(0x2886, 0x0007, a); }, false, 0, {}, {}},
      {"no devices", [](auto&, auto) {}, false, 2, {"Error enumerating devices"}, {}},
      {"no library", [](auto& b, auto) { b.SetLibraryFails(true); }, false, 1, {"Can't open libusb"}, {}},
      {"unreadable first", [](auto& b, auto a) { b.AddUnreadableDevice(); b.AddDevice(0x2886, 0x0018, a); }, false, 0,
       {}, {"Failed to get device descriptor"}},
      {"open refused", [](auto& b, auto a) { b.AddDevice(0x2886, 0x0018, a); b.SetOpenResult(kUsbErrorAccess); },
       false, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus = std::make_shared<SimulatedUsbConnector>();
    log = std::make_shared<RecordingLog>();
    ReSpeakerManager manager = Make();
    // The bus is filled after the manager is built, so the case passes only if checkRespeaker
    // looks at the bus when it is called.
    c.bus(*bus, array);
    EXPECT_EQ(manager.checkRespeaker(), c.found);
    EXPECT_EQ(manager.status(), c.status);
    EXPECT_EQ(log->systemLines, c.systemLines);
    EXPECT_EQ(log->printed, c.printed);
  }
}

TEST_F(ReSpeakerManagerTest, ReadsSendTheExactVendorRequestsAndDecodeTheAnswer) {
  bus->AddDevice(0x2886, 0x0018, array);
  ReSpeakerManager manager = Make();
  ASSERT_TRUE(manager.checkRespeaker());
  // The trailing 9s and 7s are filler that must not affect the result; the first two bytes alone
  // carry the value.
  array->SetVoiceAnswer({1, 0, 9, 9, 9, 9, 9, 9});
  array->SetDirectionAnswer({0x2C, 0x01, 7, 7, 7, 7, 7, 7});
  int voice = -1, angle = -1;
  manager.getDoaAngleFormat([&](int v, int a) {
    voice = v;
    angle = a;
  });
  EXPECT_EQ(voice, 1);
  EXPECT_EQ(angle, 300);
  auto requests = array->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].setup, (UsbSetup{0xC0, 0, 0xE0, 0x13}));
  EXPECT_EQ(requests[1].setup, (UsbSetup{0xC0, 0, 0xC0, 0x15}));
  for (const auto& r : requests) {
    EXPECT_EQ(r.wLength, 8);
    EXPECT_EQ(r.timeout, std::chrono::milliseconds(100000));
  }
}

TEST_F(ReSpeakerManagerTest, FailedShortAndUnopenedReadsAnswerOnlyWhatArrived) {
  ReSpeakerManager manager = Make();
  EXPECT_EQ(manager.getDoaAngle(), 0);  // nothing open: no transfer
  EXPECT_THAT(array->Requests(), IsEmpty());

  bus->AddDevice(0x2886, 0x0018, array);
  ASSERT_TRUE(manager.checkRespeaker());
  array->SetDirectionAnswer({0x2C, 0x01, 0, 0, 0, 0, 0, 0});
  array->InjectFault({kUsbErrorTimeout, -1, -1, 1});
  EXPECT_EQ(manager.getDoaAngle(), 0);
  // The transfer succeeds with one byte, so the high byte counts as 0 and the angle is 44 instead
  // of 300. The next read has no fault left and gets the full 300.
  array->InjectFault({0, 1, -1, 1});  // byte 1 never arrived: 0x2C alone
  EXPECT_EQ(manager.getDoaAngle(), 44);
  EXPECT_EQ(manager.getDoaAngle(), 300);

  manager.disconnected();
  EXPECT_FALSE(manager.isOpen());
  EXPECT_EQ(manager.getVoice(), 0);
  // The timed-out, short and complete reads make three; the reads before opening and after
  // disconnected add none.
  EXPECT_EQ(array->Requests().size(), 3u);
}

}  // namespace
