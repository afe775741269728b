#include <gtest/gtest.h>

#include <vector>

#include "hid/HidReportDescriptor.h"
#include "hid/HidTypes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A vendor collection (page 0xFF00, usage 1) with report 0x3F: 63 bytes in, 63 bytes out.
const Bytes kVendorDescriptor{
    0x06, 0x00, 0xFF,  // usage page 0xFF00
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x85, 0x3F,        //   report id 0x3F
    0x75, 0x08,        //   report size 8
    0x95, 0x3F,        //   report count 63
    0x09, 0x01, 0x81, 0x02,  // input
    0x09, 0x01, 0x91, 0x02,  // output
    0xC0,
};

TEST(HidReportDescriptor, LongestInputReportWithItsIdByte) {
  const auto summary = SummariseHidReportDescriptor(kVendorDescriptor);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->maxInputReportSize, 64);
  EXPECT_EQ(summary->usagePage, 0xFF00);
  EXPECT_EQ(summary->usage, 1);
}

TEST(HidReportDescriptor, ReportsAreSummedPerIdAndPushPopRestores) {
  const Bytes descriptor{
      0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // page 1, usage 6 (keyboard)
      0x85, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  // id 1: 8 bits
      0xA4,                                           // push
      0x75, 0x08, 0x95, 0x06, 0x81, 0x00,              // id 1: 48 more bits
      0xB4,                                           // pop: size 1, count 8 again
      0x85, 0x02, 0x81, 0x02,                          // id 2: 8 bits
      0xC0,
  };
  const auto summary = SummariseHidReportDescriptor(descriptor);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->maxInputReportSize, 8);  // 7 bytes of report 1 and the id
  EXPECT_EQ(summary->usagePage, 1);
  EXPECT_EQ(summary->usage, 6);
}

TEST(HidReportDescriptor, WithoutReportIdsNoIdByte) {
  const Bytes descriptor{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x96, 0x00, 0x01, 0x81, 0x02, 0xC0};
  EXPECT_EQ(SummariseHidReportDescriptor(descriptor)->maxInputReportSize, 256);
}

TEST(HidReportDescriptor, TruncatedOrUnbalancedIsRefused) {
  EXPECT_FALSE(SummariseHidReportDescriptor(Bytes{0x06, 0x00}));
  EXPECT_FALSE(SummariseHidReportDescriptor(Bytes{0xB4}));        // pop without push
  EXPECT_FALSE(SummariseHidReportDescriptor(Bytes{0xFE, 0x05, 0x00, 0x01}));  // long item cut short
  EXPECT_TRUE(SummariseHidReportDescriptor(Bytes{}));
}

TEST(HidFilters, IdsAndOptionalUsageDecide) {
  HidDeviceProperties device;
  device.vendorId = 0x2E8B;
  device.productId = 0x5FFF;
  device.usagePage = 0xFF00;
  device.usage = 1;
  struct Case {
    HidFilter filter;
    bool matches;
  };
  const std::vector<Case> cases{
      {{0x2E8B, 0x5FFF, {}, {}}, true},
      {{0x2E8B, 0x5003, {}, {}}, false},
      {{0x2E8B, 0x5FFF, 0xFF00, 1}, true},
      {{0x2E8B, 0x5FFF, 0xFF00, 2}, false},
      {{0x2E8B, 0x5FFF, 0x0001, {}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HidMatchesAny({c.filter}, device), c.matches);
  EXPECT_FALSE(HidMatchesAny({}, device));
  HidDeviceProperties unknown;  // ids absent
  EXPECT_FALSE(HidMatchesAny({{0, 0, {}, {}}}, unknown));
}

}  // namespace
