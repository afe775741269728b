#include "compute/EffectsKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// An NV12 frame with rows wider than the picture, so stride mistakes show.
struct Frame {
  int width, height;
  std::size_t stride;
  std::vector<std::uint8_t> y, uv;
  Frame(int w, int h) : width(w), height(h), stride(static_cast<std::size_t>(w) + 10), y(stride * h), uv(stride * h / 2) {}
  std::uint8_t& Y(int col, int row) { return y[static_cast<std::size_t>(row) * stride + col]; }
  std::uint8_t& U(int pair, int row) { return uv[static_cast<std::size_t>(row) * stride + 2 * pair]; }
  std::uint8_t& V(int pair, int row) { return uv[static_cast<std::size_t>(row) * stride + 2 * pair + 1]; }
  Nv12View view() const { return {y.data(), stride, uv.data(), stride, width, height}; }
  MutableNv12View mutableView() { return {y.data(), stride, uv.data(), stride, width, height}; }
};

Frame RandomFrame(int w, int h, unsigned seed) {
  Frame f(w, h);
  std::mt19937 rng(seed);
  for (auto& b : f.y) b = static_cast<std::uint8_t>(rng());
  for (auto& b : f.uv) b = static_cast<std::uint8_t>(rng());
  return f;
}

// A frame close to `base` (within +-20 on every byte), so the luma gate lets most pixels blend.
Frame NearFrame(const Frame& base, unsigned seed) {
  Frame f = base;
  std::mt19937 rng(seed);
  auto nudge = [&](std::uint8_t& b) { b = static_cast<std::uint8_t>(std::clamp(int(b) + int(rng() % 41) - 20, 0, 255)); };
  for (auto& b : f.y) nudge(b);
  for (auto& b : f.uv) nudge(b);
  return f;
}

struct Bgra {
  int width, height;
  std::size_t stride;
  std::vector<std::uint8_t> data;
  Bgra(int w, int h) : width(w), height(h), stride(static_cast<std::size_t>(w) * 4 + 16), data(stride * h) {}
  const std::uint8_t* at(int x, int row) const { return &data[static_cast<std::size_t>(row) * stride + 4 * x]; }
  BgraView view() { return {data.data(), stride, width, height}; }
};

// The definition, written out in floating point.
struct Expected {
  std::vector<double> y, u, v;  // before rounding of the blend, per output pixel / pair
};

double ToneOf(double y1, double brightness, double gamma) {
  return std::round(255.0 * std::pow(std::round(y1) / 255.0, 1.0 / (gamma * (1.0 + brightness))));
}

void CheckAgainstDefinition(const Frame& in, const Frame* ref, const EffectParams& p, Frame& out, const Bgra& bgra,
                            int lumaTolerance, int chromaTolerance) {
  const double k = std::clamp(static_cast<double>(p.denoise), 0.0, 1.0) / 2.0;
  Frame& input = const_cast<Frame&>(in);
  for (int row = 0; row < in.height; ++row) {
    for (int x = 0; x < in.width; ++x) {
      const int xs = p.mirror ? in.width - 1 - x : x;
      double y1 = input.Y(xs, row);
      if (ref != nullptr) {
        const double d = const_cast<Frame*>(ref)->Y(x, row) - y1;
        if (std::fabs(d) < 24) y1 += k * d;
      }
      ASSERT_NEAR(out.Y(x, row), ToneOf(y1, p.brightness, p.gamma), lumaTolerance) << x << "," << row;
    }
  }
  for (int row = 0; row < in.height / 2; ++row) {
    for (int pair = 0; pair < in.width / 2; ++pair) {
      const int ps = p.mirror ? in.width / 2 - 1 - pair : pair;
      double u1 = input.U(ps, row), v1 = input.V(ps, row);
      if (ref != nullptr) {
        u1 += k * (const_cast<Frame*>(ref)->U(pair, row) - u1);
        v1 += k * (const_cast<Frame*>(ref)->V(pair, row) - v1);
      }
      ASSERT_NEAR(out.U(pair, row), u1, chromaTolerance);
      ASSERT_NEAR(out.V(pair, row), v1, chromaTolerance);
    }
  }
  // BGRA from the output NV12, BT.601 full range.
  for (int row = 0; row < in.height; ++row) {
    for (int x = 0; x < in.width; ++x) {
      const double yy = out.Y(x, row), u = out.U(x / 2, row / 2) - 128.0, v = out.V(x / 2, row / 2) - 128.0;
      const std::uint8_t* px = bgra.at(x, row);
      ASSERT_NEAR(px[0], std::clamp(std::round(yy + 1.772 * u), 0.0, 255.0), 1);
      ASSERT_NEAR(px[1], std::clamp(std::round(yy - 0.344136 * u - 0.714136 * v), 0.0, 255.0), 1);
      ASSERT_NEAR(px[2], std::clamp(std::round(yy + 1.402 * v), 0.0, 255.0), 1);
      ASSERT_EQ(px[3], 255);
    }
  }
}

struct Case {
  const char* name;
  EffectParams params;
  bool withReference;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EffectsKernelDefinition : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(EffectsKernelDefinition, MatchesTheDefinitionOnEveryPixel) {
  const auto& [c, threads] = GetParam();
  WorkerPool pool(threads);
  EffectsKernel kernel(pool);
  const Frame in = RandomFrame(38, 22, 7);
  const Frame ref = NearFrame(in, 9);
  Frame out(38, 22);
  Bgra bgra(38, 22);
  const Nv12View refView = ref.view();
  auto bgraView = bgra.view();
  ASSERT_TRUE(kernel.run(c.params, in.view(), c.withReference ? &refView : nullptr, out.mutableView(), &bgraView));
  // Without a blend everything is exact; the blend runs in steps of 1/128 before the tone table.
  const bool blends = c.withReference && c.params.denoise > 0.0f;
  CheckAgainstDefinition(in, c.withReference ? &ref : nullptr, c.params, out, bgra, blends ? 2 : 0, blends ? 1 : 0);
}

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
  Frame in(4, 2);
  std::fill(in.y.begin(), in.y.end(), 128);
  std::fill(in.uv.begin(), in.uv.end(), 128);
  Frame out(4, 2);
  Bgra bgra(4, 2);
  auto view = bgra.view();
  ASSERT_TRUE(kernel.run({}, in.view(), nullptr, out.mutableView(), &view));
  // 255 (128/255)^(1/1.1) = 136.3
  EXPECT_EQ(bgra.at(3, 1)[0], 136);
  EXPECT_EQ(bgra.at(3, 1)[1], 136);
  EXPECT_EQ(bgra.at(3, 1)[2], 136);
  EXPECT_EQ(out.U(1, 0), 128);
}

TEST(EffectsKernel, LumaGateAndStaticPictures) {
  WorkerPool pool(2);
  EffectsKernel kernel(pool);
  const EffectParams strong{0.0f, 1.1f, 1.0f, false};
  const auto table = ToneCurve::Build(0.0f, 1.1f);
  Frame in(8, 4);
  std::fill(in.y.begin(), in.y.end(), 100);
  std::fill(in.uv.begin(), in.uv.end(), 128);
  struct Row {
    int refLuma;
    int expectedBeforeTone;
  } rows[] = {{100, 100}, {110, 105}, {123, 112}, {124, 100}, {160, 100}, {76, 100}, {77, 89}};
  for (const auto& r : rows) {
    Frame ref = in;
    std::fill(ref.y.begin(), ref.y.end(), static_cast<std::uint8_t>(r.refLuma));
    Frame out(8, 4);
    const Nv12View refView = ref.view();
    ASSERT_TRUE(kernel.run(strong, in.view(), &refView, out.mutableView(), nullptr));
    EXPECT_EQ(out.Y(5, 3), table[static_cast<std::size_t>(r.expectedBeforeTone)]) << "reference " << r.refLuma;
  }
}

TEST(EffectsKernel, RefusesMismatchedSizesAndIgnoresAReferenceOfAnotherSize) {
  WorkerPool pool(2);
  EffectsKernel kernel(pool);
  const Frame in = RandomFrame(16, 8, 1);
  Frame out(16, 8);
  std::fill(out.y.begin(), out.y.end(), 7);
  Frame small(8, 8);
  Bgra wrongBgra(12, 8);
  auto wrongView = wrongBgra.view();
  EXPECT_FALSE(kernel.run({}, in.view(), nullptr, small.mutableView(), nullptr));
  EXPECT_FALSE(kernel.run({}, in.view(), nullptr, out.mutableView(), &wrongView));
  Frame odd(15, 8);
  EXPECT_FALSE(kernel.run({}, odd.view(), nullptr, odd.mutableView(), nullptr));
  EXPECT_EQ(out.Y(0, 0), 7);

  // A reference of another size is read nowhere; the pass runs as without one.
  const Frame bigRef = RandomFrame(32, 16, 2);
  const Nv12View refView = bigRef.view();
  Frame withoutRef(16, 8);
  ASSERT_TRUE(kernel.run({0.0f, 1.1f, 1.0f, false}, in.view(), &refView, out.mutableView(), nullptr));
  ASSERT_TRUE(kernel.run({0.0f, 1.1f, 1.0f, false}, in.view(), nullptr, withoutRef.mutableView(), nullptr));
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(out.Y(x, row), withoutRef.Y(x, row));
}

TEST(ToneCurve, GuardsTheExponent) {
  for (float brightness : {-1.0f, -5.0f, std::nanf("")}) {
    const auto table = ToneCurve::Build(brightness, 1.1f);
    EXPECT_EQ(table[0], 0);
    EXPECT_LE(table[200], 255);
  }
  ToneCurve curve;
  EXPECT_EQ(curve.table(0.0f, 1.0f)[77], 77);  // gamma 1 and no brightness: the identity
}

}  // namespace
