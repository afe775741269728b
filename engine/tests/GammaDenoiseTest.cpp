// Gamma table and the two temporal noise filters on small planes with known bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "CapturingLogSink.h"
#include "EffectManager/Denoise.h"
#include "EffectManager/Gamma.h"
#include "IKetrel_inst.h"

namespace {

// Width 256, height 1: the 768 bytes hold every value three times, value i at 3i..3i+2.
std::vector<unsigned char> EveryByteImage() {
  std::vector<unsigned char> image(256 * 3);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i / 3);
  return image;
}

TEST(GammaTest, TableValuesForKnownPowers) {
  struct Case {
    float power;
    int in;
    int out;
  };
  // The result is 255 * (in / 255) ^ power, rounded to nearest: 64 with power 0.5 gives 127.75, so
  // 128. The ends 0 and 255 stay fixed.
  const Case cases[] = {{2.2f, 64, 12}, {2.2f, 128, 56}, {0.5f, 64, 128}, {0.5f, 128, 181},
                        {2.2f, 0, 0},   {2.2f, 255, 255}, {0.5f, 1, 16}};
  for (const auto& c : cases) {
    // A new object for each case, so no table from an earlier power can make a case pass.
    Gamma gamma;
    ASSERT_TRUE(gamma.Init(256, 1));
    auto image = EveryByteImage();
    ASSERT_TRUE(gamma.Apply_RGB(image.data(), c.power));
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(image[3 * c.in + channel], c.out) << "power " << c.power << " value " << c.in;
  }
}

TEST(GammaTest, FreshTableIsAllWhiteUntilAPowerIsGiven) {
  Gamma gamma;
  ASSERT_TRUE(gamma.Init(256, 1));
  auto image = EveryByteImage();
  // CorrectGamma applies whatever table is present and takes no power, so after Init alone each
  // byte becomes 255.
  ASSERT_TRUE(gamma.CorrectGamma(image.data()));
  for (unsigned char byte : image) ASSERT_EQ(byte, 255);

  // The image was overwritten in place and has to be made anew. Power 1 is the identity, which
  // shows that the white table was replaced.
  image = EveryByteImage();
  ASSERT_TRUE(gamma.Apply_RGB(image.data(), 1.0f));
  EXPECT_EQ(image, EveryByteImage());
}

TEST(GammaTest, NotANumberPowerGivesDefinedBytesAndIsReplacedNextCall) {
  Gamma gamma;
  ASSERT_TRUE(gamma.Init(256, 1));
  auto image = EveryByteImage();
  ASSERT_TRUE(gamma.Apply_RGB(image.data(), std::numeric_limits<float>::quiet_NaN()));
  // powf(1, NaN) is 1; every other base gives NaN, which is held to 0.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(image[3 * v], v == 255 ? 255 : 0) << v;

  // The table built from NaN must not linger: a following call with an ordinary power has to give
  // correct bytes again.
  image = EveryByteImage();
  ASSERT_TRUE(gamma.Apply_RGB(image.data(), 1.0f));
  EXPECT_EQ(image, EveryByteImage());
}

TEST(GammaTest, RefusesSizesAndImagesItCannotHandle) {
  CapturingLogSink sink;
  SetLogSink(&sink);
  // -4 x -4 has a positive product, so each side must be checked by itself; INT_MAX x 2 overflows
  // an int when multiplied.
  const std::pair<int, int> sizes[] = {{0, 4}, {4, 0}, {-4, -4}, {INT_MAX, 2}};
  for (const auto& [width, height] : sizes) {
    Gamma gamma;
    EXPECT_FALSE(gamma.Init(width, height)) << width << " x " << height;
    auto image = EveryByteImage();
    // After a failed Init the object refuses to work and leaves the image as it was.
    EXPECT_FALSE(gamma.Apply_RGB(image.data(), 2.2f));
    EXPECT_EQ(image, EveryByteImage());
  }
  EXPECT_TRUE(sink.Contains("[Gamma] refused image size -4 x -4"));
  // The sink is a local object, so it is detached before the test returns.
  SetLogSink(nullptr);

  Gamma gamma;
  ASSERT_TRUE(gamma.Init(256, 1));
  EXPECT_FALSE(gamma.Apply_RGB(nullptr, 2.2f));
  EXPECT_FALSE(gamma.CorrectGamma(nullptr));
}

// Denoise --------------------------------------------------------------------------------

TEST(DenoiseTest, LevelOneTableMatchesKnownCorrections) {
  Denoise denoise;
  ASSERT_TRUE(denoise.Init(1, 1));
  unsigned char current = 0, previous = 0;
  // The table is filled by a filter call, so a single pixel is run through before reading it.
  ASSERT_TRUE(denoise.Do3DNRLookuptable_YUV(&current, &previous, 1));
  const auto& table = denoise.Table();
  // The table is indexed by difference + 255 and is symmetric. At level 1 the correction is 0.5
  // for a difference of 4 and 1 for 8, then jumps to 7.79 at 9; above 32 it is 0, which leaves
  // motion untouched.
  const std::pair<int, float> cases[] = {{0, 0.0f},  {4, 0.5f},    {8, 1.0f},  {9, 7.79f},
                                         {16, 12.78f}, {32, 20.70f}, {33, 0.0f}, {255, 0.0f}};
  for (const auto& [d, correction] : cases) {
    EXPECT_NEAR(table[255 + d], correction, 0.005f) << d;
    EXPECT_EQ(table[255 - d], table[255 + d]) << d;
  }
}

TEST(DenoiseTest, TableFilterMovesTowardPreviousUnlessMotion) {
  struct Case {
    int level;
    unsigned char current, previous, expected;
  };
  // At level 1, 104 over 100 gives 104 - 0.5 = 103.5, cut to 103, while 100 over 104 gives 100.5,
  // cut back to 100. Truncation therefore loses small upward corrections. 140 over 100 differs by
  // more than 32 and is kept.
  const Case cases[] = {
      {1, 104, 100, 103}, {1, 116, 100, 103}, {1, 140, 100, 140},  // pulled down, or motion
      {1, 100, 104, 100}, {1, 100, 116, 112},                       // pulled up, truncated
      {5, 104, 100, 100}, {3, 255, 250, 252}, {3, 0, 6, 3},
  };
  for (const auto& c : cases) {
    Denoise denoise;
    ASSERT_TRUE(denoise.Init(2, 1));
    unsigned char current[2] = {c.current, c.current};
    unsigned char previous[2] = {c.previous, c.previous};
    ASSERT_TRUE(denoise.Do3DNRLookuptable_YUV(current, previous, c.level));
    EXPECT_EQ(current[0], c.expected) << "level " << c.level << ": " << +c.current << " over " << +c.previous;
    EXPECT_EQ(current[1], c.expected);
    // Only the current plane is written; the previous one is input.
    EXPECT_EQ(previous[0], c.previous);
  }
}

TEST(DenoiseTest, TableFilterEqualsTheCorrectionTableForEveryBytePair) {
  constexpr int kSide = 256;
  for (int level : {1, 2, 3, 4, 5}) {
    std::vector<unsigned char> current(kSide * kSide), previous(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) {
      // Current runs through 0 to 255 along a row and previous is the row number, so the plane
      // holds all 65536 pairs once.
      current[i] = static_cast<unsigned char>(i % kSide);
      previous[i] = static_cast<unsigned char>(i / kSide);
    }
    Denoise denoise;
    ASSERT_TRUE(denoise.Init(kSide, kSide));
    ASSERT_TRUE(denoise.Do3DNRLookuptable_YUV(current.data(), previous.data(), level));
    for (int i = 0; i < kSide * kSide; ++i) {
      const int c = i % kSide, p = i / kSide;
      const float t = denoise.Table()[c - p + 255];
      // The table holds sizes without a sign, so the direction towards the previous byte is chosen
      // here.
      const float moved = c >= p ? c - t : c + t;
      ASSERT_EQ(current[i], std::clamp(static_cast<int>(moved), 0, 255)) << "level " << level << " c " << c << " p " << p;
    }
  }
}

TEST(DenoiseTest, LevelOutsideOneToFiveKeepsRatioButRebuildsTable) {
  Denoise denoise;
  ASSERT_TRUE(denoise.Init(1, 1));
  unsigned char current = 104, previous = 100;
  // A fresh filter has ratio 0: below the motion gate the current byte becomes the previous.
  ASSERT_TRUE(denoise.Do3DNRLookuptable_YUV(&current, &previous, 7));
  EXPECT_EQ(current, 100);
  EXPECT_EQ(denoise.Ratio(), 0.0f);

  // The filter wrote its result into `current`, so the starting value is restored before the next
  // level.
  current = 104;
  ASSERT_TRUE(denoise.Do3DNRLookuptable_YUV(&current, &previous, 3));
  EXPECT_EQ(denoise.Ratio(), 0.5f);
  const float level_three_entry = denoise.Table()[255 + 16];

  // Level 0 is recorded but has no ratio of its own, so the 0.5 from level 3 stays and the table
  // entry comes out the same.
  ASSERT_TRUE(denoise.Do3DNRLookuptable_YUV(&current, &previous, 0));
  EXPECT_EQ(denoise.Level(), 0);
  EXPECT_EQ(denoise.Ratio(), 0.5f);
  EXPECT_EQ(denoise.Table()[255 + 16], level_three_entry);
}

TEST(DenoiseTest, AveragingFilterKnownBytes) {
  struct Case {
    int level;
    unsigned char current, previous, expected;
  };
  // At level 3, 100 over 120 averages to 110; the difference of 20 is above 8, so that is averaged
  // with 100 again to 105 and held to 104. At level 1, 100 over 104 goes 102, 101, 101. A
  // difference above 32 keeps the current byte.
  const Case cases[] = {
      {3, 100, 104, 102}, {3, 100, 120, 104}, {3, 100, 200, 100},  // blend, held within 4, motion
      {1, 100, 104, 101}, {5, 100, 104, 104}, {3, 2, 30, 6},       // toward current / previous
      {3, 253, 230, 249},
  };
  for (const auto& c : cases) {
    Denoise denoise;
    // One row of 16 bytes is the smallest width this filter takes, as it works in blocks of 16.
    ASSERT_TRUE(denoise.Init(16, 1));
    std::vector<unsigned char> current(16, c.current), previous(16, c.previous);
    ASSERT_TRUE(denoise.Do3DNR_YUV(current.data(), previous.data(), c.level));
    EXPECT_EQ(current, std::vector<unsigned char>(16, c.expected))
        << "level " << c.level << ": " << +c.current << " over " << +c.previous;
  }
}

// The averaging filter written out step by step, with the repeat counts as given.
int LiteralAverage(int c, int p, int level) {
  // Halves round up, so the order of the repeated averages affects the result: avg(103, 104) is
  // 104.
  auto avg = [](int a, int b) { return (a + b + 1) / 2; };
  int d = avg(p, c);
  // Levels below 3 average towards the current byte, levels above 3 towards the previous one, and
  // level 3 does neither.
  if (level <= 2)
    for (int i = 0; i < 3 - level; ++i) d = avg(d, c);
  if (level > 3)
    for (int i = 0; i < level - 3; ++i) d = avg(d, p);
  // The cap at 127 changes no outcome, since both thresholds, 8 and 32, lie below it.
  const int e = std::min(std::abs(c - p), 127);
  const int t = e <= 8 ? d : avg(c, d);
  const int u = e <= 32 ? t : c;
  // However strong the level, a byte moves by at most 4 in one call and stays within 0 to 255.
  return std::clamp(u, std::max(c - 4, 0), std::min(c + 4, 255));
}

TEST(DenoiseTest, VectorPathEqualsPlainPathForEveryBytePairAndLevel) {
  // Every (current, previous) pair once: 256 x 256 bytes, planes deliberately misaligned.
  constexpr int kSide = 256;
  // One spare byte lets both planes start at offset 1, so the block code may not rely on aligned
  // addresses.
  std::vector<unsigned char> current_storage(kSide * kSide + 1), previous_storage(kSide * kSide + 1);
  unsigned char* current = current_storage.data() + 1;
  unsigned char* previous = previous_storage.data() + 1;
  // The extremes matter because 3 - INT_MIN does not fit an int, and an uncapped repeat count
  // would run for billions of rounds.
  const int levels[] = {INT_MIN, -20, -1, 0, 1, 2, 3, 4, 5, 6, 12, 40, INT_MAX};
  for (int level : levels) {
    // Both planes are filled again for each level because the previous pass overwrote `current`.
    for (int i = 0; i < kSide * kSide; ++i) {
      current[i] = static_cast<unsigned char>(i % kSide);
      previous[i] = static_cast<unsigned char>(i / kSide);
    }
    Denoise denoise;
    ASSERT_TRUE(denoise.Init(kSide, kSide));
    ASSERT_TRUE(denoise.Do3DNR_YUV(current, previous, level));
    for (int i = 0; i < kSide * kSide; ++i) {
      const int c = i % kSide, p = i / kSide;
      ASSERT_EQ(current[i], Denoise::Average3DNR(c, p, level)) << "level " << level << " c " << c << " p " << p;
      // Huge levels are capped; the literal repeat count settles to the same byte.
      if (level > -25 && level < 45) {
        ASSERT_EQ(current[i], LiteralAverage(c, p, level)) << level;
      }
    }
  }
}

TEST(DenoiseTest, RefusesSizesAndPlanesItCannotHandle) {
  CapturingLogSink sink;
  SetLogSink(&sink);
  Denoise denoise;
  EXPECT_FALSE(denoise.Init(0, 8));
  // Both sides are multiples of 16 and their product is positive, so only a check of the sign can
  // refuse this.
  EXPECT_FALSE(denoise.Init(-16, -16));
  std::vector<unsigned char> current(48, 100), previous(48, 104);
  EXPECT_FALSE(denoise.Do3DNRLookuptable_YUV(current.data(), previous.data(), 1));
  EXPECT_FALSE(denoise.Do3DNR_YUV(current.data(), previous.data(), 3));

  // A row of 24 bytes would make the 16-byte blocks overrun every row.
  ASSERT_TRUE(denoise.Init(24, 2));
  EXPECT_FALSE(denoise.Do3DNR_YUV(current.data(), previous.data(), 3));
  EXPECT_EQ(current, std::vector<unsigned char>(48, 100));
  EXPECT_TRUE(sink.Contains("[Denoise] row length 24 is not a multiple of 16"));
  // The table form has no block loop and takes the width.
  EXPECT_TRUE(denoise.Do3DNRLookuptable_YUV(current.data(), previous.data(), 1));
  // The call did run: at level 1 the correction for a difference of 4 is 0.5, and 100.5 is cut
  // back to 100.
  EXPECT_EQ(current, std::vector<unsigned char>(48, 100));

  EXPECT_FALSE(denoise.Do3DNR_YUV(nullptr, previous.data(), 3));
  EXPECT_FALSE(denoise.Do3DNRLookuptable_YUV(current.data(), nullptr, 3));
  SetLogSink(nullptr);
}

}  // namespace
