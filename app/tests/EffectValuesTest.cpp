/*
 * Checks the arithmetic between a typed effect value, the text shown for it and the 0-to-1
 * fraction sent on, together with the parsing of the typed text. Values are clamped to their range
 * and then rounded up, and the fraction is worked out from the result and rounded up to
 * hundredths. Many comparisons are exact and not approximate, because a small float error before
 * rounding up would show as a whole extra step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Controller/ControlBoard/EffectValues.h"

namespace {

TEST(EffectValuesTest, ExposureExamples) {
  struct Case {
    float typed;
    const char* shown;
    float fraction;
  };
  // 0.5 lies at 2.5 / 4 = 0.625 and goes up to 0.63; -1.25 lies at 0.1875 and gives 0.19. The text
  // keeps at least one decimal and adds the second where it is needed. NaN is treated as the
  // minimum.
  const Case cases[] = {{-2, "-2.0", 0},      {-1, "-1.0", 0.25f},  {0, "0.0", 0.5f},    {1, "1.0", 0.75f},
                        {2, "2.0", 1},        {0.5f, "0.5", 0.63f}, {3, "2.0", 1},       {-5, "-2.0", 0},
                        {1.234f, "1.24", 0.81f}, {-1.25f, "-1.25", 0.19f}, {NAN, "-2.0", 0}};
  for (const auto& c : cases) {
    const auto shown = EffectValues::ev(c.typed, -2, 2);
    EXPECT_EQ(EffectValues::evText(shown.value), c.shown) << c.typed;
    EXPECT_FLOAT_EQ(shown.fraction, c.fraction) << c.typed;
  }
}

TEST(EffectValuesTest, EveryHundredthOfTheExposureRangeShowsAndSendsWhatWasTyped) {
  for (int h = -200; h <= 200; ++h) {
    // The sign is written separately because the whole part of -0.50 is 0 and would lose it, and
    // hundredths below ten need a leading zero: -5 becomes "-0.05".
    const std::string typed = (h < 0 ? "-" : "") + std::to_string(std::abs(h) / 100) + "." +
                              (std::abs(h) % 100 < 10 ? "0" : "") + std::to_string(std::abs(h) % 100);
    const auto number = EffectValues::parseDecimal(typed);
    ASSERT_TRUE(number) << typed;
    const auto shown = EffectValues::ev(static_cast<float>(*number), -2, 2);
    EXPECT_EQ(shown.value, static_cast<float>(h / 100.0)) << typed;
    EXPECT_EQ(std::stof(EffectValues::evText(shown.value)), static_cast<float>(h / 100.0)) << typed;
    // The expected fraction is rounded up in whole numbers, free of float error: for h = 50 it is
    // 25000 / 400 = 62 with a remainder, so 63 hundredths.
    const int numerator = 100 * (h + 200);
    const int hundredths = numerator / 400 + (numerator % 400 ? 1 : 0);
    EXPECT_EQ(shown.fraction, static_cast<float>(hundredths / 100.0)) << typed;
  }
}

TEST(EffectValuesTest, LightingAndRangedValues) {
  for (int v = 0; v <= 100; ++v) {
    const auto shown = EffectValues::lighting(static_cast<float>(v));
    EXPECT_EQ(shown.fraction, static_cast<float>(v / 100.0)) << v;
  }
  EXPECT_EQ(EffectValues::lighting(150).value, 100);
  EXPECT_EQ(EffectValues::lighting(150).fraction, 1);
  EXPECT_EQ(EffectValues::lighting(49.5f).value, 50);
  EXPECT_EQ(EffectValues::lighting(-3).value, 0);

  EXPECT_EQ(EffectValues::ranged(180, 100, 500).fraction, 0.2f);
  EXPECT_EQ(EffectValues::ranged(180.5f, 100, 500).value, 181);
  EXPECT_EQ(EffectValues::ranged(101, 100, 500).fraction, 0.01f);  // 0.0025 rounds up
  EXPECT_EQ(EffectValues::ranged(900, 100, 500).value, 500);
  // A range without width has no position: the fraction is 0, never NaN.
  EXPECT_EQ(EffectValues::ranged(7, 5, 5).fraction, 0);
  EXPECT_EQ(EffectValues::ev(1, 2, 2).fraction, 0);
  // A range whose ends are the wrong way round counts as having no width.
  EXPECT_EQ(EffectValues::ranged(3, 9, 1).fraction, 0);

  EXPECT_EQ(EffectValues::valueAt(0.5f, -2, 2), 0);
  // The way back from a fraction is not exact: 0.5 was sent as 0.63, and -2 + 0.63 * 4 gives 0.52.
  EXPECT_EQ(EffectValues::valueAt(0.63f, -2, 2), 0.52f);
  EXPECT_EQ(EffectValues::valueAt(0.15f, 0, 100), 15);
}

TEST(EffectValuesTest, Parsing) {
  EXPECT_EQ(EffectValues::parseDecimal(" 1.5 "), 1.5);
  EXPECT_EQ(EffectValues::parseDecimal("+2"), 2);
  EXPECT_EQ(EffectValues::parseDecimal("-0.25"), -0.25);
  // Stricter than the C library's strtod, which accepts "nan", "inf" and "1e3" and would read
  // "1.5x" as 1.5.
  for (const char* bad : {"", "abc", "1.5x", "nan", "inf", "1e3", "+-1", "--1"}) {
    EXPECT_FALSE(EffectValues::parseDecimal(bad)) << bad;
  }
  EXPECT_EQ(EffectValues::parseWhole("180"), 180);
  EXPECT_EQ(EffectValues::parseWhole("-7"), -7);
  // A number too large for the type is refused, not cut to its limit.
  for (const char* bad : {"", "12.5", "x", "99999999999999999999"}) EXPECT_FALSE(EffectValues::parseWhole(bad)) << bad;
  EXPECT_EQ(EffectValues::wholeText(50), "50");
}

}  // namespace
