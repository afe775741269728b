/*
 * Turns NV12 pixels into packed BGRA words and scales a rectangle of such a picture bilinearly.
 * resize first works out source positions and weights for columns and rows, then lets the pool's
 * workers share the output rows. A worker converts a source row with ConvertRow, blends it
 * horizontally into B, G, R planes with ScaleTaps and joins two such rows with BlendRows. The
 * position tables are filled before the pool starts and only read while it runs, and each worker
 * writes to its own entry of rows_. Vector and scalar conversion give equal values, so one row can
 * mix them.
 */
#include "Nv12ToBgra.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "system/CpuFeatures.h"
#define CORVALLE_CONVERT_AVX2 1
#endif

#ifdef CORVALLE_NO_TARGET_CLONES
#define CORVALLE_VECTOR_CLONES
#else
// The compiler builds an AVX2 and a baseline version of each marked function and picks one at run
// time, so the plain loops can be vectorised without requiring AVX2 of the CPU.
#define CORVALLE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace {

// BT.601 full range, 14-bit fixed point.
constexpr std::int32_t kRv = 22970;  // 1.402
constexpr std::int32_t kGu = 5638;   // 0.344136
constexpr std::int32_t kGv = 11700;  // 0.714136
constexpr std::int32_t kBu = 29032;  // 1.772
// Half of 1 << 14: added before the shift, it makes the result round to nearest instead of down.
constexpr std::int32_t kHalf = 1 << 13;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// cv::resize's fixed-point weights (INTER_RESIZE_COEF_BITS).
constexpr int kWeightBits = 11;
constexpr float kWeightScale = static_cast<float>(1 << kWeightBits);

// Chroma is centred on 128, so u = 128 adds 8192 >> 14 = 0. The ends are u = 255, (29032 * 127 +
// 8192) >> 14 = 225, and u = 0, which gives -227.
inline std::int32_t BlueTerm(std::int32_t u) { return (kBu * (u - 128) + kHalf) >> 14; }
inline std::int32_t GreenTerm(std::int32_t u, std::int32_t v) { return (-kGu * (u - 128) - kGv * (v - 128) + kHalf) >> 14; }
inline std::int32_t RedTerm(std::int32_t v) { return (kRv * (v - 128) + kHalf) >> 14; }
inline std::int32_t Channel(std::int32_t value) { return std::clamp(value, 0, 255); }

// Each channel must already be in 0..255; a larger or negative value would spill into the
// neighbouring bytes.
inline std::uint32_t Pack(std::int32_t b, std::int32_t g, std::int32_t r) {
  return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(r) << 16) |
         kOpaque;  // little-endian: bytes B, G, R, A
}

// Pairs [0, pairs) of a row starting at an even column.
CORVALLE_VECTOR_CLONES
void ConvertPairs(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict chroma, int pairs,
                  std::uint32_t* __restrict out) {
  for (int p = 0; p < pairs; ++p) {
    const std::int32_t u = chroma[2 * p];
    const std::int32_t v = chroma[2 * p + 1];
    // The terms are computed once per pair, as both pixels share one U, V sample and differ only
    // in luma.
    const std::int32_t b = BlueTerm(u), g = GreenTerm(u, v), r = RedTerm(v);
    const std::int32_t y0 = luma[2 * p], y1 = luma[2 * p + 1];
    out[2 * p] = Pack(Channel(y0 + b), Channel(y0 + g), Channel(y0 + r));
    out[2 * p + 1] = Pack(Channel(y1 + b), Channel(y1 + g), Channel(y1 + r));
  }
}

#ifdef CORVALLE_CONVERT_AVX2

// Eight chroma terms (int32, one per pair) as sixteen int16, each twice: one per pixel.
__attribute__((target("avx2"))) inline __m256i PerPixel(__m256i terms) {
  // Narrowing cannot saturate, as the terms stay within a few hundred of zero. Both instructions
  // work per 128-bit half: t0..t3 become t0 t0 t1 t1 t2 t2 t3 t3 in the lower half and t4..t7
  // likewise in the upper, which matches the order of the luma lanes.
  const __m256i packed = _mm256_packs_epi32(terms, terms);
  return _mm256_unpacklo_epi16(packed, packed);
}

__attribute__((target("avx2"))) inline __m256i Term(__m256i chroma, std::int32_t weights) {
  // madd multiplies the U and V of a pair by the two halves of `weights` and adds the products in
  // 32 bits, so one call covers blue, green or red.
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(chroma, _mm256_set1_epi32(weights)), _mm256_set1_epi32(kHalf));
  return PerPixel(_mm256_srai_epi32(sum, 14));
}

// Luma plus a chroma term lies far inside the int16 range, so the 16-bit additions before this
// clamp cannot wrap.
__attribute__((target("avx2"))) inline __m256i Clamped(__m256i value) {
  return _mm256_min_epi16(_mm256_max_epi16(value, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// ConvertPairs 8 pairs at a time with the same arithmetic: each term is a pair of 16-bit
// products summed in 32 bits, rounded and shifted as the scalar form does. Returns pairs done.
__attribute__((target("avx2"))) int ConvertPairsAvx2(const std::uint8_t* luma, const std::uint8_t* chroma, int pairs,
                                                     std::uint32_t* out) {
  const auto weights = [](std::int32_t u, std::int32_t v) {
    // U's weight goes in the low half because U comes first in memory. The mask matters for -kGu:
    // its sign bits would otherwise overwrite V's weight.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) << 16) | (static_cast<std::uint32_t>(u) & 0xFFFF));
  };
  const std::int32_t blue = weights(kBu, 0), green = weights(-kGu, -kGv), red = weights(0, kRv);
  int p = 0;
  // A step reads 16 luma and 16 chroma bytes and writes 16 pixels; stopping at the last full group
  // of 8 pairs keeps it from reading past the row.
  for (; p + 8 <= pairs; p += 8) {
    const __m256i uv = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chroma + 2 * p))), _mm256_set1_epi16(128));
    const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 2 * p)));
    const __m256i b = Clamped(_mm256_add_epi16(y, Term(uv, blue)));
    const __m256i g = Clamped(_mm256_add_epi16(y, Term(uv, green)));
    const __m256i r = Clamped(_mm256_add_epi16(y, Term(uv, red)));
    // Bytes B, G and R, A in 16-bit lanes, then words B, G, R, A: pixels 0-3 | 8-11 and 4-7 | 12-15.
    const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
    // r is at most 255 after clamping, so its high byte is free for the opaque alpha.
    const __m256i ra = _mm256_or_si256(r, _mm256_set1_epi16(static_cast<short>(0xFF00)));
    const __m256i low = _mm256_unpacklo_epi16(bg, ra);
    const __m256i high = _mm256_unpackhi_epi16(bg, ra);
    // The unpacks interleave within each 128-bit half, so the pixels are out of order: 0x20 joins
    // the two lower halves into pixels 0-7, 0x31 the two upper ones into 8-15.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * p), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * p + 8), _mm256_permute2x128_si256(low, high, 0x31));
  }
  return p;
}

#endif

std::uint32_t ConvertOne(std::int32_t y, std::int32_t u, std::int32_t v) {
  return Pack(Channel(y + BlueTerm(u)), Channel(y + GreenTerm(u, v)), Channel(y + RedTerm(v)));
}

// Both taps of every output column blended horizontally from a converted row: B, G, R planes
// of `width` values each, in 11-bit fixed point.
CORVALLE_VECTOR_CLONES
void ScaleTaps(const std::uint32_t* __restrict row, const std::int32_t* __restrict first,
               const std::int32_t* __restrict second, const std::int16_t* __restrict w0,
               const std::int16_t* __restrict w1, int width, std::int32_t* __restrict out) {
  std::int32_t* __restrict blue = out;
  std::int32_t* __restrict green = out + width;
  std::int32_t* __restrict red = out + 2 * width;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t a = row[first[x]], b = row[second[x]];
    const std::int32_t wa = w0[x], wb = w1[x];
    // The weights of a column add up to about 2048, so a full channel gives 255 * 2048 = 522240,
    // and the sums need 32 bits.
    blue[x] = static_cast<std::int32_t>(a & 0xFF) * wa + static_cast<std::int32_t>(b & 0xFF) * wb;
    green[x] = static_cast<std::int32_t>((a >> 8) & 0xFF) * wa + static_cast<std::int32_t>((b >> 8) & 0xFF) * wb;
    red[x] = static_cast<std::int32_t>((a >> 16) & 0xFF) * wa + static_cast<std::int32_t>((b >> 16) & 0xFF) * wb;
  }
}

// The vertical blend of OpenCV's vector rows: (mulhi(S0 >> 4, b0) + mulhi(S1 >> 4, b1) + 2) >> 2.
inline std::int32_t Vertical(std::int32_t upper, std::int32_t lower, std::int32_t b0, std::int32_t b1) {
  // 522240 >> 4 = 32640 still fits 16 bits, so the clamp changes nothing for ordinary weights. Two
  // rows of level 100 with weights of 1024 each: 204800 >> 4 = 12800, 12800 * 1024 >> 16 = 200,
  // then (200 + 200 + 2) >> 2 = 100.
  const std::int32_t a = static_cast<std::int16_t>(std::clamp(upper >> 4, -32768, 32767));
  const std::int32_t c = static_cast<std::int16_t>(std::clamp(lower >> 4, -32768, 32767));
  const auto high = [](std::int32_t x, std::int32_t w) { return static_cast<std::int16_t>((x * w) >> 16); };
  return Channel(static_cast<std::int16_t>(high(a, b0) + high(c, b1) + 2) >> 2);
}

CORVALLE_VECTOR_CLONES
void BlendRows(const std::int32_t* __restrict upper, const std::int32_t* __restrict lower, std::int32_t b0,
               std::int32_t b1, int width, std::uint32_t* __restrict out) {
  for (int x = 0; x < width; ++x) {
    out[x] = Pack(Vertical(upper[x], lower[x], b0, b1), Vertical(upper[width + x], lower[width + x], b0, b1),
                  Vertical(upper[2 * width + x], lower[2 * width + x], b0, b1));
  }
}

std::int16_t Weight(float w) { return cv::saturate_cast<std::int16_t>(w * kWeightScale); }

// Source positions and weights along one side, as cv::resize(INTER_LINEAR) places them.
// `clampWeight`: columns past the last source sample take it whole (rows keep their weights
// and read the last row twice).
template <typename Store>
void Positions(int source, int destination, bool clampWeight, Store store) {
  // Kept as the reciprocal of the ratio: source / destination rounds once instead of twice and
  // could differ in the last bit, moving a sample position.
  const double scale = 1.0 / (static_cast<double>(destination) / source);
  for (int d = 0; d < destination; ++d) {
    // Pixel centres are matched, hence the two halves. From 4 samples to 8, d = 0 gives -0.25, so
    // s = -1 and f = 0.75; d = 3 gives 1.25, so s = 1 and f = 0.25.
    float f = static_cast<float>((d + 0.5) * scale - 0.5);
    int s = cvFloor(f);
    f -= static_cast<float>(s);
    if (clampWeight) {
      // For d = 0 above, a column becomes sample 0 with weights 2048 and 0, while a row passes on
      // s = -1 with 512 and 1536 and leaves the clipping to the store callback.
      if (s < 0) f = 0.0f, s = 0;
      if (s >= source - 1) f = 0.0f, s = source - 1;
    }
    store(d, s, Weight(1.0f - f), Weight(f));
  }
}

}  // namespace

namespace nv12 {

void ConvertRow(const std::uint8_t* luma, const std::uint8_t* chroma, int x, int count, std::uint32_t* out) {
  if (count <= 0) return;
  // U sits at the even offset and V after it, so an odd pixel finds its pair at x - 1 and x.
  // Taking it alone makes x even, as the pair loops need: x = 5, count = 6 converts pixel 5, then
  // pairs 6-7 and 8-9, then pixel 10.
  if (x % 2 != 0) {
    *out++ = ConvertOne(luma[x], chroma[x - 1], chroma[x]);
    ++x;
    --count;
  }
  const int pairs = count / 2;
  int done = 0;
#ifdef CORVALLE_CONVERT_AVX2
  if (CpuHasAvx2()) done = ConvertPairsAvx2(luma + x, chroma + x, pairs, out);
#endif
  // Finishes the up to 7 pairs the vector loop leaves, or the whole run when it was not used. A
  // pair takes two bytes in both planes, so one offset serves luma and chroma.
  ConvertPairs(luma + x + 2 * done, chroma + x + 2 * done, pairs - done, out + 2 * done);
  if (count % 2 != 0) {
    const int last = x + 2 * pairs;
    out[2 * pairs] = ConvertOne(luma[last], chroma[last], chroma[last + 1]);
  }
}

std::uint32_t PixelAt(const Nv12View& picture, int x, int y) {
  // Halving and doubling x rounds it down to the even column where the pair's U byte lies.
  const std::uint8_t* chroma = picture.uv + static_cast<std::size_t>(y / 2) * picture.uvStride + 2 * (x / 2);
  return ConvertOne(picture.y[static_cast<std::size_t>(y) * picture.yStride + static_cast<std::size_t>(x)], chroma[0],
                    chroma[1]);
}

}  // namespace nv12

void Nv12BgraResizer::scaleRow(const Nv12View& picture, const cv::Rect& area, int row, int width, std::int32_t* out,
                               Rows& s) const {
  // The row's span is converted whole: contiguous conversion is cheaper than picking the taps
  // one by one, down to about a quarter of the columns.
  nv12::ConvertRow(picture.y + static_cast<std::size_t>(row) * picture.yStride,
                   picture.uv + static_cast<std::size_t>(row / 2) * picture.uvStride, area.x, area.width,
                   s.converted.data());
  // `converted` starts at the area's left edge, and so do the column positions; `row`, by
  // contrast, counts from the top of the picture.
  ScaleTaps(s.converted.data(), columns_.first.data(), columns_.second.data(), columns_.firstWeight.data(),
            columns_.secondWeight.data(), width, out);
}

void Nv12BgraResizer::resize(const Nv12View& picture, const cv::Rect& area, cv::Mat& out, WorkerPool& pool) {
  const int width = out.cols;
  const int height = out.rows;
  if (width <= 0 || height <= 0 || area.width <= 0 || area.height <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  columns_.first.resize(w);
  columns_.second.resize(w);
  columns_.firstWeight.resize(w);
  columns_.secondWeight.resize(w);
  Positions(area.width, width, true, [&](int d, int s, std::int16_t w0, std::int16_t w1) {
    const auto i = static_cast<std::size_t>(d);
    columns_.first[i] = s;
    // At the right edge the weight of this second column is 0, but ScaleTaps still reads it, so
    // the index must stay inside the span.
    columns_.second[i] = std::min(s + 1, area.width - 1);
    columns_.firstWeight[i] = w0;
    columns_.secondWeight[i] = w1;
  });
  rowFirst_.resize(h);
  rowSecond_.resize(h);
  rowFirstWeight_.resize(h);
  rowSecondWeight_.resize(h);
  // Rows above or below the area repeat its edge row, so pixels outside the rectangle never bleed
  // in.
  auto clip = [&](int s) { return area.y + std::clamp(s, 0, area.height - 1); };
  Positions(area.height, height, false, [&](int d, int s, std::int16_t w0, std::int16_t w1) {
    const auto i = static_cast<std::size_t>(d);
    rowFirst_[i] = clip(s);
    rowSecond_[i] = clip(s + 1);
    rowFirstWeight_[i] = w0;
    rowSecondWeight_[i] = w1;
  });
  if (rows_.size() < static_cast<std::size_t>(pool.threadCount())) rows_.resize(static_cast<std::size_t>(pool.threadCount()));
  // Buffers only grow. A larger one left from an earlier call does no harm, as the planes are
  // placed by the current width and not by the vector's size.
  for (Rows& r : rows_) {
    if (r.scaled[0].size() < 3 * w) {
      r.scaled[0].resize(3 * w);
      r.scaled[1].resize(3 * w);
    }
    if (r.converted.size() < static_cast<std::size_t>(area.width)) r.converted.resize(static_cast<std::size_t>(area.width));
  }
  pool.run(height, 8, [&](int begin, int end, int worker) {
    Rows& r = rows_[static_cast<std::size_t>(worker)];
    // The kept rows may come from another picture, area or width, so row numbers left by an
    // earlier part must not count as matches.
    r.source[0] = r.source[1] = -1;
    for (int dy = begin; dy < end; ++dy) {
      const int want[2] = {rowFirst_[static_cast<std::size_t>(dy)], rowSecond_[static_cast<std::size_t>(dy)]};
      // Rows move down: the lower row of the last output row is often the upper one of this.
      if (r.source[1] == want[0] && r.source[0] != want[0]) {
        std::swap(r.scaled[0], r.scaled[1]);
        std::swap(r.source[0], r.source[1]);
      }
      for (int k = 0; k < 2; ++k) {
        if (r.source[k] == want[k]) continue;
        // Both taps are the same row at the top and bottom edges. Slot 0 is filled first, so a
        // copy replaces a second conversion.
        if (k == 1 && want[1] == want[0]) {
          r.scaled[1] = r.scaled[0];
        } else {
          scaleRow(picture, area, want[k], width, r.scaled[k].data(), r);
        }
        r.source[k] = want[k];
      }
      BlendRows(r.scaled[0].data(), r.scaled[1].data(), rowFirstWeight_[static_cast<std::size_t>(dy)],
                rowSecondWeight_[static_cast<std::size_t>(dy)], width, out.ptr<std::uint32_t>(dy));
    }
  });
}
