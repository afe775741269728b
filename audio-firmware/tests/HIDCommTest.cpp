#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HIDComm.h"
#include "HIDUpdateFlow.h"
#include "hid/ManualRunLoop.h"
#include "hid/SimulatedAudioDevice.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Padded(Bytes content, std::size_t size) {
  content.resize(size, 0);
  return content;
}

struct SentFrame {
  ManualClock clock;
  ManualRunLoop loop{clock};
  SimulatedAudioDevice device{loop, {}, {}};
  std::vector<std::string> lines;

  SentFrame() {
    device.Plug();
    device.Start({{0x2E8B, 0x5003, {}, {}}}, 64, events);
  }
  HIDComm Comm(int reportSize) {
    HIDDevice info;
    info.device = SimulatedAudioDevice::kPath;
    info.reportSize = reportSize;
    return HIDComm(info, device, [this](const std::string& line) { lines.push_back(line); });
  }
  struct : HidEvents {
    void DeviceMatched(const HidDeviceProperties&) override {}
    void DeviceRemoved(const HidDeviceProperties&) override {}
    void InputReport(const std::string&, std::span<const std::uint8_t>) override {}
  } events;
};

TEST(HIDCommFrame, CommandsGoOutAsExactReports) {
  SentFrame rig;
  HIDComm comm = rig.Comm(64);
  const Bytes payload = B("update.swu");
  const Bytes empty;
  comm.sendCommad("get_type");
  comm.sendCommad("start_update", payload);
  comm.sendCommad("set_hw_ver", empty);
  comm.sendCommad("  get_state\r\n");

  const auto frames = rig.device.Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], Padded(Concat({{0x3F, 0x08}, B("get_type"), {0x00}}), 64));
  const Bytes start_content = Concat({{0x3F, 0x0C}, B("start_update"), {0x0A}, B("update.swu"), {0x00}});
  EXPECT_EQ(start_content.size(), 26u);
  EXPECT_EQ(frames[1], Padded(start_content, 64));
  EXPECT_EQ(frames[2], Padded(Concat({{0x3F, 0x0A}, B("set_hw_ver"), {0x00, 0x00}}), 64)) << "empty payload: length 0";
  EXPECT_EQ(frames[3], Padded(Concat({{0x3F, 0x09}, B("get_state"), {0x00}}), 64)) << "trimmed";
  EXPECT_TRUE(rig.lines.empty());
}

TEST(HIDCommFrame, FrameMustFitTheReportSize) {
  // "get_type" takes 11 bytes with its terminator.
  struct Case {
    int reportSize;
    bool sent;
  };
  for (const Case c : {Case{11, true}, Case{10, false}, Case{0, false}}) {
    SentFrame rig;
    HIDComm comm = rig.Comm(c.reportSize);
    EXPECT_EQ(comm.sendCommad("get_type"), c.sent) << c.reportSize;
    EXPECT_EQ(rig.device.Frames().size(), c.sent ? 1u : 0u) << c.reportSize;
    EXPECT_EQ(rig.lines, c.sent ? std::vector<std::string>{}
                                : std::vector<std::string>{"Output data too large for USB report"});
  }
}

TEST(HIDCommFrame, LengthsAbove255AreRefused) {
  const Bytes long_command(256, 'a');
  const Bytes long_payload(256, 'b');
  EXPECT_FALSE(HIDComm::commandFrame(long_command, std::nullopt, 1024));
  EXPECT_FALSE(HIDComm::commandFrame(B("x"), long_payload, 1024));
  EXPECT_TRUE(HIDComm::commandFrame(Bytes(255, 'a'), std::nullopt, 258));
}

TEST(HIDCommText, ReportsBecomeTrimmedLatin1Text) {
  struct Case {
    Bytes report;
    bool removeId;
    bool cleanGarbage;
    std::string text;
  };
  const std::vector<Case> cases{
      {{0x3F, 'O', 'K', 0x00, 'A'}, true, true, "OK"},
      {{0x3F, 'O', 'K', 0x00, 'A'}, true, false, std::string("OK\0A", 4)},
      {{0x3F, 'O', 'K'}, false, true, "?OK"},
      {{0x3F, ' ', 'h', 'i', '\n', 0x00}, true, true, "hi"},
      {{0x3F, 0xE9}, true, true, "\xC3\xA9"},  // é, as Latin-1
      {{}, true, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HIDComm::convertByteDataToString(c.report, c.removeId, c.cleanGarbage), c.text);
  }
}

TEST(UpdateFlowText, InvalidStateMessages) {
  struct Case {
    std::int64_t state;
    std::string message;
  };
  const std::vector<Case> cases{
      {9, "Invalid state!![Upgrage fail]"},
      {8, "Invalid state!![Processing]"},
      {-3, "Invalid state!![Newer version]"},
      {10, "Invalid state!![state = 0x0A]"},
      {255, "Invalid state!![state = 0xFF]"},
      {-10, "Invalid state!![state = 0xFFFFFFF6]"},
      {INT64_MIN, "Invalid state!![state = 0x00]"},
      {0x1234567890, "Invalid state!![state = 0x34567890]"},
  };
  for (const Case& c : cases) EXPECT_EQ(InvalidStateMessage(c.state), c.message) << c.state;
}

TEST(UpdateFlowText, DecimalAnswersFollowTheDeviceFormat) {
  struct Case {
    Bytes answer;
    std::optional<std::int64_t> value;
  };
  const std::vector<Case> cases{
      {B("5"), 5},
      {B("+7"), 7},
      {B("-10"), -10},
      {B("9223372036854775807"), INT64_MAX},
      {B("-9223372036854775808"), INT64_MIN},
      {B("9223372036854775808"), std::nullopt},
      {B(" 5"), std::nullopt},
      {B("5\n"), std::nullopt},
      {B("0x5"), std::nullopt},
      {B("-"), std::nullopt},
      {B(""), std::nullopt},
      {{0xFF}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecimalAnswer(c.answer), c.value) << std::string(c.answer.begin(), c.answer.end());
  }
}

}  // namespace
