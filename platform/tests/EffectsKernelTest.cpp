/*
 * Checks the effects kernel against a slow floating-point version of the same arithmetic, then at
 * chosen edge values. The parameterised test first makes a reference by running the kernel on a
 * similar picture, then runs the kernel again and compares each pixel. Sizes are chosen so that
 * both the vector loop and the scalar tail run, and pools of different sizes must give the same
 * picture.
 */
#include "compute/EffectsKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Nv12TestFrame.h"

namespace {

// Brightness scales gamma, and the exponent is the inverse of the product: brightness -0.5 with
// gamma 0.8 gives 1/0.4 = 2.5, which darkens.
double ToneOf(int y0, double brightness, double gamma) {
  return std::round(255.0 * std::pow(y0 / 255.0, 1.0 / (gamma * (1.0 + brightness))));
}

// The definition, written out in floating point: tone the input, then blend it with the
// reference (an earlier output, so toned as well).
void CheckAgainstDefinition(const Frame& in, const Frame* ref, const EffectParams& p, Frame& out, int lumaTolerance,
                            int chromaTolerance) {
  // The reference's share is at most one half: denoise 0.8 gives 0.4, and 3.0 is clamped to give
  // 0.5.
  const double k = std::clamp(static_cast<double>(p.denoise), 0.0, 1.0) / 2.0;
  Frame& input = const_cast<Frame&>(in);
  for (int row = 0; row < in.height; ++row) {
    for (int x = 0; x < in.width; ++x) {
      const int xs = p.mirror ? in.width - 1 - x : x;
      double y = ToneOf(input.Y(xs, row), p.brightness, p.gamma);
      if (ref != nullptr) {
        // The reference is read at x, not xs: as an earlier output it is already mirrored.
        const double d = const_cast<Frame*>(ref)->Y(x, row) - y;
        if (std::fabs(d) < 24) y += k * d;
      }
      ASSERT_NEAR(out.Y(x, row), y, lumaTolerance) << x << "," << row;
    }
  }
  for (int row = 0; row < in.height / 2; ++row) {
    for (int pair = 0; pair < in.width / 2; ++pair) {
      // Mirroring moves whole U and V pairs, so the two never swap. At width 70 there are 35
      // pairs, and pair 0 reads pair 34.
      const int ps = p.mirror ? in.width / 2 - 1 - pair : pair;
      double u1 = input.U(ps, row), v1 = input.V(ps, row);
      // Chroma blends without the gate of 24 that luma has.
      if (ref != nullptr) {
        u1 += k * (const_cast<Frame*>(ref)->U(pair, row) - u1);
        v1 += k * (const_cast<Frame*>(ref)->V(pair, row) - v1);
      }
      ASSERT_NEAR(out.U(pair, row), u1, chromaTolerance);
      ASSERT_NEAR(out.V(pair, row), v1, chromaTolerance);
    }
  }
}

struct Case {
  const char* name;
  EffectParams params;
  bool withReference;
};

// GoogleTest finds this by argument type and prints the case's name rather than its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EffectsKernelDefinition : public ::testing::TestWithParam<std::tuple<Case, int>> {};

// 70 columns: two 32-pixel vector steps and a tail of 6 the scalar loop takes.
TEST_P(EffectsKernelDefinition, MatchesTheDefinitionOnEveryPixel) {
  const auto& [c, threads] = GetParam();
  WorkerPool pool(threads);
  EffectsKernel kernel(pool);
  const Frame in = RandomFrame(70, 22, 7);
  // Both planes of the reference must match the input in size, or the kernel would run as if it
  // had none.
  Frame ref(70, 22);
  // The reference is an earlier output of the same picture, so near its toned self.
  ASSERT_TRUE(kernel.run(c.params, NearFrame(in, 9).view(), nullptr, ref.mutableView()));
  Frame out(70, 22);
  const Nv12View refView = ref.view();
  ASSERT_TRUE(kernel.run(c.params, in.view(), c.withReference ? &refView : nullptr, out.mutableView()));
  // Without a blend everything is exact; the blend runs in steps of 1/128.
  const bool blends = c.withReference && c.params.denoise > 0.0f;
  CheckAgainstDefinition(in, c.withReference ? &ref : nullptr, c.params, out, blends ? 1 : 0, blends ? 1 : 0);
}

// Eight cases by two pool sizes make 16 tests, named like "mirror_3". GoogleTest accepts only
// letters, digits and underscores there, so case names must keep to them.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectsKernelDefinition,
    ::testing::Combine(::testing::Values(Case{"defaults", {}, false},
                                         Case{"defaultsWithReference", {}, true},
                                         Case{"mirror", {0.0f, 1.1f, 0.0f, true}, false},
                                         Case{"brightGamma", {0.6f, 2.2f, 0.0f, false}, false},
                                         Case{"darkGamma", {-0.5f, 0.8f, 0.0f, false}, false},
                                         Case{"denoise", {0.0f, 1.1f, 0.8f, false}, true},
                                         Case{"denoiseAboveOne", {0.0f, 1.1f, 3.0f, false}, true},
                                         Case{"denoiseMirror", {0.3f, 1.1f, 1.0f, true}, true}),
                       ::testing::Values(1, 3)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)); });

TEST(EffectsKernel, GrayAtDefaultsIsLiftedByTheToneCurveOnly) {
  WorkerPool pool(1);
  EffectsKernel kernel(pool);
  const Frame in = UniformFrame(4, 2, 128);
  Frame out(4, 2);
  ASSERT_TRUE(kernel.run({}, in.view(), nullptr, out.mutableView()));
  EXPECT_EQ(out.Y(3, 1), 136);  // 255 (128/255)^(1/1.1) = 136.3
  EXPECT_EQ(out.U(1, 0), 128);
}

// The gate compares the toned input with the (toned) reference; the vector loop (first 32
// columns) and the scalar one (the rest) agree.
TEST(EffectsKernel, LumaGateAndStaticPictures) {
  WorkerPool pool(2);
  EffectsKernel kernel(pool);
  const EffectParams strong{0.0f, 1.1f, 1.0f, false};
  // By ToneOf's formula 100 becomes 109, so the reference offsets count from there and not from
  // the raw 100.
  const int toned = ToneCurve::Build(0.0f, 1.1f)[100];
  const Frame in = UniformFrame(40, 4, 100);
  struct Row {
    int referenceOffset;
    // Denoise 1 moves luma halfway to the reference, with halves rounded upwards: 23 gives 11.5
    // and so 12, -23 gives -11.5 and so -11. A difference of 24 either way is outside the gate and
    // changes nothing.
    int expectedOffset;
  } rows[] = {{0, 0}, {10, 5}, {23, 12}, {24, 0}, {60, 0}, {-24, 0}, {-23, -11}, {-1, 0}, {1, 1}};
  for (const auto& r : rows) {
    const Frame ref = UniformFrame(40, 4, static_cast<std::uint8_t>(toned + r.referenceOffset));
    Frame out(40, 4);
    const Nv12View refView = ref.view();
    ASSERT_TRUE(kernel.run(strong, in.view(), &refView, out.mutableView()));
    // Column 5 lies in the vector step and column 37 in the tail of 8.
    for (int x : {5, 37}) EXPECT_EQ(out.Y(x, 3), toned + r.expectedOffset) << "reference offset " << r.referenceOffset << " column " << x;
  }
}

TEST(EffectsKernel, RefusesMismatchedSizesAndIgnoresAReferenceOfAnotherSize) {
  WorkerPool pool(2);
  EffectsKernel kernel(pool);
  const Frame in = RandomFrame(16, 8, 1);
  Frame out(16, 8);
  std::fill(out.y.begin(), out.y.end(), 7);
  Frame small(8, 8);
  EXPECT_FALSE(kernel.run({}, in.view(), nullptr, small.mutableView()));
  Frame odd(15, 8);
  // Input and output agree in size here, so the odd width alone is the reason to refuse: NV12
  // stores one chroma pair for two columns.
  EXPECT_FALSE(kernel.run({}, odd.view(), nullptr, odd.mutableView()));
  EXPECT_EQ(out.Y(0, 0), 7);

  // A reference of another size is read nowhere; the pass runs as without one.
  const Frame bigRef = RandomFrame(32, 16, 2);
  const Nv12View refView = bigRef.view();
  Frame withoutRef(16, 8);
  // Full denoise makes any use of the reference visible as a difference from the run without one.
  ASSERT_TRUE(kernel.run({0.0f, 1.1f, 1.0f, false}, in.view(), &refView, out.mutableView()));
  ASSERT_TRUE(kernel.run({0.0f, 1.1f, 1.0f, false}, in.view(), nullptr, withoutRef.mutableView()));
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(out.Y(x, row), withoutRef.Y(x, row));
}

TEST(ToneCurve, GuardsTheExponent) {
  // Brightness -1 makes the exponent's divisor zero, -5 makes it negative, and NaN spreads through
  // the arithmetic; black must still map to 0.
  for (float brightness : {-1.0f, -5.0f, std::nanf("")}) {
    const auto table = ToneCurve::Build(brightness, 1.1f);
    EXPECT_EQ(table[0], 0);
    EXPECT_LE(table[200], 255);
  }
  ToneCurve curve;
  EXPECT_EQ(curve.table(0.0f, 1.0f)[77], 77);  // gamma 1 and no brightness: the identity
}

}  // namespace
