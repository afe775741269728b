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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "system/CpuFeatures.h"
#define CORVALLE_EFFECTS_AVX2 1
#endif

namespace {

constexpr int kLumaGate = 24;
constexpr int kBlendShift = 7;  // k in steps of 1/128
constexpr int kBlendRound = 1 << (kBlendShift - 1);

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

inline std::uint8_t BlendedLuma(int toned, int reference, int k) {
  const int d = reference - toned;
  const int gated = (d < kLumaGate && d > -kLumaGate) ? d : 0;
  return static_cast<std::uint8_t>(toned + ((k * gated + kBlendRound) >> kBlendShift));
}

CORVALLE_VECTOR_CLONES
void BlendChroma(const std::uint8_t* __restrict current, const std::uint8_t* __restrict reference,
                 std::uint8_t* __restrict out, int n, int k) {
  for (int x = 0; x < n; ++x) {
    const int d = reference[x] - current[x];
    out[x] = static_cast<std::uint8_t>(current[x] + ((k * d + kBlendRound) >> kBlendShift));
  }
}

// `n` luma pixels: tone, then the gated blend with the reference when there is one. `in` is in
// output order.
void LumaRow(const std::uint8_t* __restrict in, const std::uint8_t* __restrict reference, std::uint8_t* __restrict out,
             int n, const std::uint8_t* __restrict table, int k) {
  if (reference == nullptr) {
    for (int x = 0; x < n; ++x) out[x] = table[in[x]];
  } else {
    for (int x = 0; x < n; ++x) out[x] = BlendedLuma(table[in[x]], reference[x], k);
  }
}

#ifdef CORVALLE_EFFECTS_AVX2

// The tone table as 16 slices of 16 entries, each in both 128-bit lanes, for byte shuffles.
struct ToneSlices {
  alignas(32) std::uint8_t bytes[16][32];
  explicit ToneSlices(const std::uint8_t* table) {
    for (int h = 0; h < 16; ++h) {
      std::memcpy(bytes[h], table + 16 * h, 16);
      std::memcpy(bytes[h] + 16, table + 16 * h, 16);
    }
  }
};

// t + k (ref - t) / 128, rounded, where |ref - t| < 24; 16 pixels as 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i BlendLanes(__m256i toned, __m256i reference, __m256i weight) {
  __m256i d = _mm256_sub_epi16(reference, toned);
  d = _mm256_and_si256(d, _mm256_cmpgt_epi16(_mm256_set1_epi16(kLumaGate), _mm256_abs_epi16(d)));
  const __m256i step = _mm256_add_epi16(_mm256_mullo_epi16(d, weight), _mm256_set1_epi16(kBlendRound));
  return _mm256_add_epi16(toned, _mm256_srai_epi16(step, kBlendShift));
}

// LumaRow 32 pixels at a time, with the mirror read folded in; returns the pixels done. The
// table look-up picks each byte's entry by its low four bits in every slice and keeps the slice
// its high four bits name.
__attribute__((target("avx2"))) int LumaRowAvx2(const std::uint8_t* src, bool mirror, const std::uint8_t* reference,
                                                std::uint8_t* out, int n, const ToneSlices& tone, int k) {
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11,
                                           10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weight = _mm256_set1_epi16(static_cast<short>(k));
  __m256i slices[16];
  for (int h = 0; h < 16; ++h) slices[h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tone.bytes[h]));
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    __m256i v;
    if (mirror) {
      v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - x - 32)), reverse);
      v = _mm256_permute2x128_si256(v, v, 0x01);
    } else {
      v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    }
    // Each slice looked up by the low four bits, then halved by bits 4, 5, 6 and 7 in turn:
    // a byte blend takes the second source where its byte's top bit is set.
    const __m256i low = _mm256_and_si256(v, nibble);
    __m256i picked[16];
    for (int h = 0; h < 16; ++h) picked[h] = _mm256_shuffle_epi8(slices[h], low);
    for (int bit = 4, count = 16; bit < 8; ++bit, count /= 2) {
      const __m256i select = _mm256_slli_epi16(v, 7 - bit);
      for (int j = 0; j < count / 2; ++j) picked[j] = _mm256_blendv_epi8(picked[2 * j], picked[2 * j + 1], select);
    }
    __m256i toned = picked[0];
    if (reference != nullptr) {
      const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reference + x));
      toned = _mm256_packus_epi16(
          BlendLanes(_mm256_unpacklo_epi8(toned, zero), _mm256_unpacklo_epi8(r, zero), weight),
          BlendLanes(_mm256_unpackhi_epi8(toned, zero), _mm256_unpackhi_epi8(r, zero), weight));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), toned);
  }
  return x;
}

#endif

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
                        const MutableNv12View& output) {
  const int width = input.width;
  const int height = input.height;
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
  if (!Fits(input, width, height)) return false;
  const Nv12View outView{output.y, output.yStride, output.uv, output.uvStride, output.width, output.height};
  if (!Fits(outView, width, height)) return false;
  const Nv12View* ref = reference != nullptr && Fits(*reference, width, height) ? reference : nullptr;

  const float denoise = std::isfinite(params.denoise) ? std::clamp(params.denoise, 0.0f, 1.0f) : 0.0f;
  const int k = static_cast<int>(std::lround(denoise * 0.5f * (1 << kBlendShift)));
  const bool blend = ref != nullptr && k > 0;
  const std::uint8_t* table = tone_.table(params.brightness, params.gamma).data();
  const bool mirror = params.mirror;
#ifdef CORVALLE_EFFECTS_AVX2
  const bool vector = CpuHasAvx2();
  const ToneSlices slices(table);
#endif

  if (scratch_.size() < static_cast<std::size_t>(pool_.threadCount())) scratch_.resize(static_cast<std::size_t>(pool_.threadCount()));
  for (auto& s : scratch_) {
    if (s.size() < static_cast<std::size_t>(width)) s.resize(static_cast<std::size_t>(width));
  }

  const int pairs = width / 2;
  pool_.run(height / 2, 8, [&](int begin, int end, int worker) {
    std::uint8_t* mirrored = scratch_[static_cast<std::size_t>(worker)].data();
    for (int p = begin; p < end; ++p) {
      const std::uint8_t* uvIn = input.uv + static_cast<std::size_t>(p) * input.uvStride;
      std::uint8_t* uvOut = output.uv + static_cast<std::size_t>(p) * output.uvStride;
      if (mirror) {
        MirrorPairs(uvIn, mirrored, pairs);
        uvIn = mirrored;
      }
      if (blend)
        BlendChroma(uvIn, ref->uv + static_cast<std::size_t>(p) * ref->uvStride, uvOut, width, k);
      else
        std::memcpy(uvOut, uvIn, static_cast<std::size_t>(width));

      for (int row = 2 * p; row < 2 * p + 2; ++row) {
        const std::uint8_t* yIn = input.y + static_cast<std::size_t>(row) * input.yStride;
        const std::uint8_t* yRef = blend ? ref->y + static_cast<std::size_t>(row) * ref->yStride : nullptr;
        std::uint8_t* yOut = output.y + static_cast<std::size_t>(row) * output.yStride;
        int done = 0;
#ifdef CORVALLE_EFFECTS_AVX2
        if (vector) done = LumaRowAvx2(yIn, mirror, yRef, yOut, width, slices, k);
#endif
        const int rest = width - done;
        if (rest == 0) continue;
        if (mirror) {
          // Output pixels from `done` on read the input's first `rest` pixels backwards.
          MirrorRow(yIn, mirrored, rest);
          yIn = mirrored;
        } else {
          yIn += done;
        }
        LumaRow(yIn, yRef != nullptr ? yRef + done : nullptr, yOut + done, rest, table, k);
      }
    }
  });
  return true;
}
