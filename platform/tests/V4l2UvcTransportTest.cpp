#include "usb/V4l2UvcTransport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <cerrno>

#include "usb/SimulatedCamera.h"
#include "usb/SimulatedV4l2Io.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
constexpr std::chrono::milliseconds kTimeout{1000};

UsbSetup Get(std::uint8_t request, std::uint8_t selector, std::uint8_t unit) {
  return {0xA1, request, static_cast<std::uint16_t>(selector << 8), static_cast<std::uint16_t>(unit << 8)};
}
UsbSetup Set(std::uint8_t selector, std::uint8_t unit) {
  return {0x21, 0x01, static_cast<std::uint16_t>(selector << 8), static_cast<std::uint16_t>(unit << 8)};
}

class V4l2UvcTransportTest : public ::testing::Test {
 protected:
  std::shared_ptr<SimulatedCamera> camera = std::make_shared<SimulatedCamera>();
  std::shared_ptr<SimulatedV4l2Io> io = std::make_shared<SimulatedV4l2Io>(camera);
  V4l2UvcTransport transport{io, 7};
};

TEST_F(V4l2UvcTransportTest, ProcessingUnitRequestsBecomeV4l2Controls) {
  struct Case {
    std::uint8_t selector;
    std::uint32_t id;
    int size;
  };
  const Case cases[] = {{0x02, V4L2_CID_BRIGHTNESS, 2}, {0x03, V4L2_CID_CONTRAST, 2},
                        {0x05, V4L2_CID_POWER_LINE_FREQUENCY, 1}, {0x07, V4L2_CID_SATURATION, 2},
                        {0x08, V4L2_CID_SHARPNESS, 2}, {0x09, V4L2_CID_GAMMA, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.selector));
    auto control = camera->PuControlOf(c.selector);
    io->ClearCalls();
    std::array<std::uint8_t, 8> data{};
    ASSERT_EQ(transport.Control(Get(0x81, c.selector, 2), data, kTimeout), c.size);
    EXPECT_EQ(static_cast<std::int16_t>(data[0] | (c.size == 2 ? data[1] << 8 : 0)), control.cur);
    ASSERT_EQ(transport.Control(Get(0x82, c.selector, 2), data, kTimeout), c.size);
    EXPECT_EQ(static_cast<std::int16_t>(data[0] | (c.size == 2 ? data[1] << 8 : 0)), control.min);
    ASSERT_EQ(transport.Control(Get(0x83, c.selector, 2), data, kTimeout), c.size);
    EXPECT_EQ(static_cast<std::int16_t>(data[0] | (c.size == 2 ? data[1] << 8 : 0)), control.max);
    data = {static_cast<std::uint8_t>(control.max & 0xFF), static_cast<std::uint8_t>(control.max >> 8)};
    ASSERT_EQ(transport.Control(Set(c.selector, 2), data, kTimeout), c.size);
    EXPECT_EQ(camera->PuControlOf(c.selector).cur, control.max);
    auto calls = io->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].request, static_cast<unsigned long>(VIDIOC_G_CTRL));
    EXPECT_EQ(calls[1].request, static_cast<unsigned long>(VIDIOC_QUERYCTRL));
    EXPECT_EQ(calls[2].request, static_cast<unsigned long>(VIDIOC_QUERYCTRL));
    EXPECT_EQ(calls[3].request, static_cast<unsigned long>(VIDIOC_S_CTRL));
    for (const auto& call : calls) EXPECT_EQ(call.controlId, c.id);
  }
  // A negative value travels as its two's complement.
  std::array<std::uint8_t, 8> data{0xE6, 0xFF};
  ASSERT_EQ(transport.Control(Set(0x02, 2), data, kTimeout), 2);
  EXPECT_EQ(camera->PuControlOf(0x02).cur, -26);
}

TEST_F(V4l2UvcTransportTest, RequestsWithoutAV4l2FormAreRefusedWithoutACall) {
  std::array<std::uint8_t, 8> data{};
  EXPECT_EQ(transport.Control(Get(0x81, 0x04, 2), data, kTimeout), kUsbErrorNotSupported);  // gain: not ours
  EXPECT_EQ(transport.Control({0x21, 0x81, 0x0200, 0x0200}, data, kTimeout), kUsbErrorNotSupported);
  EXPECT_EQ(transport.Control({0xC0, 0x00, 0x00C0, 0x0015}, data, kTimeout), kUsbErrorNotSupported);
  std::array<std::uint8_t, 1> tooShort{};
  EXPECT_EQ(transport.Control(Set(0x02, 2), tooShort, kTimeout), kUsbErrorInvalidParam);
  EXPECT_THAT(io->Calls(), IsEmpty());
}

TEST_F(V4l2UvcTransportTest, ExtensionRequestsAreSizedByGetLenOnce) {
  std::array<std::uint8_t, 28> info{};
  ASSERT_EQ(transport.Control(Get(0x81, 0x01, 3), info, kTimeout), 28);
  EXPECT_EQ(info[0], 5);
  ASSERT_EQ(transport.Control(Get(0x81, 0x01, 3), info, kTimeout), 28);
  auto calls = io->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].query, UVC_GET_LEN);
  EXPECT_EQ(calls[0].size, 2);
  for (const auto& call : calls) {
    EXPECT_EQ(call.request, static_cast<unsigned long>(UVCIOC_CTRL_QUERY));
    EXPECT_EQ(call.unit, 3);
    EXPECT_EQ(call.selector, 1);
  }
  EXPECT_EQ(calls[1].query, UVC_GET_CUR);
  EXPECT_EQ(calls[1].size, 28);

  // The one-byte update command is padded to the control's 60 bytes; the caller sees one sent.
  io->ClearCalls();
  camera->ClearRequests();
  std::array<std::uint8_t, 1> mode{1};
  ASSERT_EQ(transport.Control(Set(0x06, 3), mode, kTimeout), 1);
  EXPECT_EQ(io->Calls().back().size, 60);
  auto sent = camera->Requests().back().data;
  ASSERT_EQ(sent.size(), 60u);
  EXPECT_EQ(sent[0], 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0), 59);

  // A read shorter than the control answers the bytes asked for; unit 4 is addressed as such.
  std::array<std::uint8_t, 4> head{};
  EXPECT_EQ(transport.Control(Get(0x81, 0x04, 3), head, kTimeout), 4);
  EXPECT_THAT(head, ElementsAre(0x80, 0x13, 0xE0, 0x04));  // 4992 x 1248
  std::array<std::uint8_t, 32> id{};
  EXPECT_EQ(transport.Control(Get(0x81, 0x12, 4), id, kTimeout), 32);
  EXPECT_EQ(io->Calls().back().unit, 4);
}

TEST_F(V4l2UvcTransportTest, DriverErrorsMapToTransferErrors) {
  struct Case {
    const char* name;
    std::vector<int> errors;  // errnos for the coming ioctls, in order
    UsbSetup setup;
    int expected;
  };
  const std::vector<Case> cases = {
      {"EIO on the read", {0, EIO}, Get(0x81, 0x01, 3), kUsbErrorIo},
      {"ENODEV on GET_LEN", {ENODEV}, Get(0x81, 0x0B, 3), kUsbErrorNoDevice},
      {"ENOENT: no such control", {ENOENT}, Get(0x81, 0x0B, 3), kUsbErrorNotFound},
      {"EPIPE", {0, EPIPE}, Get(0x81, 0x08, 3), kUsbErrorPipe},
      {"ENOBUFS once: length read again", {0, ENOBUFS}, Get(0x81, 0x02, 3), 61},
      {"ENOBUFS twice", {0, ENOBUFS, 0, ENOBUFS}, Get(0x81, 0x04, 3), kUsbErrorOverflow},
      {"EIO on G_CTRL", {EIO}, Get(0x81, 0x02, 2), kUsbErrorIo},
      {"ENODEV on S_CTRL", {ENODEV}, Set(0x02, 2), kUsbErrorNoDevice},
      {"ERANGE on S_CTRL", {ERANGE}, Set(0x02, 2), kUsbErrorInvalidParam},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    V4l2UvcTransport fresh(io, 9);  // no lengths remembered
    for (int error : c.errors) io->FailNextIoctl(error);
    std::array<std::uint8_t, 61> data{};
    std::span<std::uint8_t> span(data.data(), c.setup.wValue == 0x0200 && (c.setup.wIndex >> 8) == 3 ? 61 : 8);
    EXPECT_EQ(fresh.Control(c.setup, span, kTimeout), c.expected);
  }
  // A camera that is gone answers ENODEV from the driver.
  camera->SetUnplugged(true);
  std::array<std::uint8_t, 8> data{};
  EXPECT_EQ(transport.Control(Get(0x81, 0x02, 2), data, kTimeout), kUsbErrorNoDevice);
}

TEST_F(V4l2UvcTransportTest, ClosesItsDescriptor) {
  { V4l2UvcTransport owned(io, 11); }
  EXPECT_THAT(io->Closed(), ElementsAre(11));
}

}  // namespace
