/*
 * Checks two text helpers: toVnP(), which returns either a vendor and product pair or an error,
 * and timeString(), which turns seconds into hours, minutes and seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Extensions/StringExtension.h"

namespace {

// Runs of spaces and tabs may separate the parts, but case, order and the end of the text must
// match exactly. The largest 64-bit value is still read, while a longer number fails instead of
// wrapping.
TEST(toVnP, ReadsDecimalIdsOrFailsWithCode20) {
  auto ok = toVnP("UVC  Camera\tVendorID_12   ProductID_345");
  ASSERT_TRUE(std::holds_alternative<VendorProduct>(ok));
  EXPECT_EQ(std::get<VendorProduct>(ok).vendor, 12);
  EXPECT_EQ(std::get<VendorProduct>(ok).product, 345);
  auto big = toVnP("UVC Camera VendorID_9223372036854775807 ProductID_0");
  ASSERT_TRUE(std::holds_alternative<VendorProduct>(big));
  EXPECT_EQ(std::get<VendorProduct>(big).vendor, std::numeric_limits<std::int64_t>::max());

  for (const char* text : {"uvc Camera VendorID_12 ProductID_345", "UVC Camera VendorID_12 ProductID_345 (built-in)",
                           "UVC Camera VendorID_99999999999999999999 ProductID_1", "UVC Camera VendorID_0x12 ProductID_1",
                           "UVCCamera VendorID_1 ProductID_1", ""}) {
    SCOPED_TRACE(text);
    auto failed = toVnP(text);
    ASSERT_TRUE(std::holds_alternative<HelperError>(failed));
    const auto& error = std::get<HelperError>(failed);
    EXPECT_EQ(error.code, 20);
    // Only the end of the path is compared, since its start can depend on where the build runs.
    EXPECT_TRUE(error.domain.ends_with("Extensions/StringExtension.cpp"));
    EXPECT_EQ(error.userInfo, (std::map<std::string, std::string>{{"query", text}}));
  }
}

// 3661.9 is cut to 3661, which is 1 h, 1 min and 1 s. Negative parts keep their sign, and 1e19
// gives dashes because it does not fit in 64 bits.
TEST(timeString, FormatsWholeSecondsCutTowardZero) {
  const std::pair<float, const char*> cases[] = {
      {3661.9f, "01:01:01"},
      {360000.0f, "100:00:00"},
      {0.0f, "00:00:00"},
      {59.99f, "00:00:59"},
      {-1.5f, "00:00:-01"},
      {-3661.0f, "-01:-01:-01"},
      {std::numeric_limits<float>::infinity(), "--:--:--"},
      {-std::numeric_limits<float>::infinity(), "--:--:--"},
      {std::nanf(""), "--:--:--"},
      {1e19f, "--:--:--"},
      {std::numeric_limits<float>::max(), "--:--:--"},
  };
  for (const auto& [seconds, text] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(timeString(seconds), text);
  }
}

}  // namespace
