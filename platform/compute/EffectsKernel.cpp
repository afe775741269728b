#include "EffectsKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The row loops are written for the vectoriser: contiguous arrays, no branches it cannot turn
// into selects. Each has an AVX2 clone picked at load time and a baseline one.
#ifdef CORVALLE_NO_TARGET_CLONES
#define CORVALLE_VECTOR_CLONES
#else
#define CORVALLE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace {

constexpr int kLumaGate = 24;
constexpr int kBlendShift = 7;  // k in steps of 1/128
// BT.601 full range, 14-bit fixed point.
constexpr std::int32_t kRv = 22970;  // 1.402
constexpr std::int32_t kGu = 5638;   // 0.344136
constexpr std::int32_t kGv = 11700;  // 0.714136
constexpr std::int32_t kBu = 29032;  // 1.772
constexpr std::int32_t kHalf = 1 << 13;

CORVALLE_VECTOR_CLONES
void MirrorRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, int n) {
  for (int x = 0; x < n; ++x) dst[x] = src[n - 1 - x];
}

// Reverses the order of the U,V pairs, keeping U before V.
CORVALLE_VECTOR_CLONES
void MirrorPairs(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    dst[2 * i] = src[2 * (pairs - 1 - i)];
    dst[2 * i + 1] = src[2 * (pairs - 1 - i) + 1];
  }
}

CORVALLE_VECTOR_CLONES
void BlendLuma(const std::uint8_t* __restrict current, const std::uint8_t* __restrict reference,
               std::uint8_t* __restrict out, int n, int k) {
  for (int x = 0; x < n; ++x) {
    const int d = reference[x] - current[x];
    const int gated = (d < kLumaGate && d > -kLumaGate) ? d : 0;
    out[x] = static_cast<std::uint8_t>(current[x] + ((k * gated + (1 << (kBlendShift - 1))) >> kBlendShift));
  }
}

CORVALLE_VECTOR_CLONES
void BlendChroma(const std::uint8_t* __restrict current, const std::uint8_t* __restrict reference,
                 std::uint8_t* __restrict out, int n, int k) {
  for (int x = 0; x < n; ++x) {
    const int d = reference[x] - current[x];
    out[x] = static_cast<std::uint8_t>(current[x] + ((k * d + (1 << (kBlendShift - 1))) >> kBlendShift));
  }
}

void ApplyTone(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int n,
               const std::uint8_t* __restrict table) {
  for (int x = 0; x < n; ++x) out[x] = table[in[x]];
}

// Chroma terms of each pair, written twice so the pixel loop reads them at its own index.
CORVALLE_VECTOR_CLONES
void ChromaTerms(const std::uint8_t* __restrict uv, int pairs, std::int32_t* __restrict blue,
                 std::int32_t* __restrict green, std::int32_t* __restrict red) {
  for (int i = 0; i < pairs; ++i) {
    const std::int32_t u = uv[2 * i] - 128;
    const std::int32_t v = uv[2 * i + 1] - 128;
    const std::int32_t b = (kBu * u + kHalf) >> 14;
    const std::int32_t g = (-kGu * u - kGv * v + kHalf) >> 14;
    const std::int32_t r = (kRv * v + kHalf) >> 14;
    blue[2 * i] = b;
    blue[2 * i + 1] = b;
    green[2 * i] = g;
    green[2 * i + 1] = g;
    red[2 * i] = r;
    red[2 * i + 1] = r;
  }
}

CORVALLE_VECTOR_CLONES
void PackBgra(const std::uint8_t* __restrict luma, const std::int32_t* __restrict blue,
              const std::int32_t* __restrict green, const std::int32_t* __restrict red,
              std::uint32_t* __restrict out, int n) {
  for (int x = 0; x < n; ++x) {
    const std::int32_t y = luma[x];
    const std::uint32_t b = static_cast<std::uint32_t>(std::clamp(y + blue[x], 0, 255));
    const std::uint32_t g = static_cast<std::uint32_t>(std::clamp(y + green[x], 0, 255));
    const std::uint32_t r = static_cast<std::uint32_t>(std::clamp(y + red[x], 0, 255));
    out[x] = b | (g << 8) | (r << 16) | 0xFF000000u;  // little-endian: bytes B, G, R, A
  }
}

bool Fits(const Nv12View& view, int width, int height) {
  return view.y != nullptr && view.uv != nullptr && view.width == width && view.height == height &&
         view.yStride >= static_cast<std::size_t>(width) && view.uvStride >= static_cast<std::size_t>(width);
}

}  // namespace

std::array<std::uint8_t, 256> ToneCurve::Build(float brightness, float gamma) {
  double base = static_cast<double>(gamma) * (1.0 + static_cast<double>(brightness));
  if (!std::isfinite(base) || base < 0.01) base = 0.01;
  const double exponent = 1.0 / base;
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double value = std::round(255.0 * std::pow(i / 255.0, exponent));
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
  }
  return table;
}

void ToneCurve::rebuild(float brightness, float gamma) {
  brightness_ = brightness;
  gamma_ = gamma;
  table_ = Build(brightness, gamma);
}

const std::array<std::uint8_t, 256>& ToneCurve::table(float brightness, float gamma) {
  // Compared bit for bit so a NaN parameter does not rebuild on every frame.
  if (std::memcmp(&brightness, &brightness_, sizeof(float)) != 0 || std::memcmp(&gamma, &gamma_, sizeof(float)) != 0)
    rebuild(brightness, gamma);
  return table_;
}

bool EffectsKernel::run(const EffectParams& params, const Nv12View& input, const Nv12View* reference,
                        const MutableNv12View& output, const BgraView* effect) {
  const int width = input.width;
  const int height = input.height;
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
  if (!Fits(input, width, height)) return false;
  const Nv12View outView{output.y, output.yStride, output.uv, output.uvStride, output.width, output.height};
  if (!Fits(outView, width, height)) return false;
  if (effect != nullptr && (effect->data == nullptr || effect->width != width || effect->height != height ||
                            effect->stride < static_cast<std::size_t>(width) * 4))
    return false;
  const Nv12View* ref = reference != nullptr && Fits(*reference, width, height) ? reference : nullptr;

  const float denoise = std::isfinite(params.denoise) ? std::clamp(params.denoise, 0.0f, 1.0f) : 0.0f;
  const int k = static_cast<int>(std::lround(denoise * 0.5f * (1 << kBlendShift)));
  const bool blend = ref != nullptr && k > 0;
  const std::uint8_t* table = tone_.table(params.brightness, params.gamma).data();
  const bool mirror = params.mirror;

  if (scratch_.size() < static_cast<std::size_t>(pool_.threadCount())) scratch_.resize(static_cast<std::size_t>(pool_.threadCount()));
  for (auto& s : scratch_) {
    if (s.luma.size() < static_cast<std::size_t>(width)) {
      s.luma.resize(static_cast<std::size_t>(width));
      s.blended.resize(static_cast<std::size_t>(width));
      s.chroma.resize(static_cast<std::size_t>(width));
      s.blue.resize(static_cast<std::size_t>(width));
      s.green.resize(static_cast<std::size_t>(width));
      s.red.resize(static_cast<std::size_t>(width));
    }
  }

  const int pairs = width / 2;
  pool_.run(height / 2, 8, [&](int begin, int end, int worker) {
    Scratch& s = scratch_[static_cast<std::size_t>(worker)];
    for (int p = begin; p < end; ++p) {
      const std::uint8_t* uvIn = input.uv + static_cast<std::size_t>(p) * input.uvStride;
      std::uint8_t* uvOut = output.uv + static_cast<std::size_t>(p) * output.uvStride;
      if (mirror) {
        MirrorPairs(uvIn, s.chroma.data(), pairs);
        uvIn = s.chroma.data();
      }
      if (blend)
        BlendChroma(uvIn, ref->uv + static_cast<std::size_t>(p) * ref->uvStride, uvOut, width, k);
      else
        std::memcpy(uvOut, uvIn, static_cast<std::size_t>(width));
      if (effect != nullptr) ChromaTerms(uvOut, pairs, s.blue.data(), s.green.data(), s.red.data());

      for (int row = 2 * p; row < 2 * p + 2; ++row) {
        const std::uint8_t* yIn = input.y + static_cast<std::size_t>(row) * input.yStride;
        std::uint8_t* yOut = output.y + static_cast<std::size_t>(row) * output.yStride;
        if (mirror) {
          MirrorRow(yIn, s.luma.data(), width);
          yIn = s.luma.data();
        }
        if (blend) {
          BlendLuma(yIn, ref->y + static_cast<std::size_t>(row) * ref->yStride, s.blended.data(), width, k);
          yIn = s.blended.data();
        }
        ApplyTone(yIn, yOut, width, table);
        if (effect != nullptr) {
          auto* bgra = reinterpret_cast<std::uint32_t*>(effect->data + static_cast<std::size_t>(row) * effect->stride);
          PackBgra(yOut, s.blue.data(), s.green.data(), s.red.data(), bgra, width);
        }
      }
    }
  });
  return true;
}
