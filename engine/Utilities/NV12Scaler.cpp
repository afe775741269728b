/*
 * Resizes the Y and UV planes of an NV12 image in two passes: source rows are filtered to the
 * destination width into intermediate_, then two neighbouring intermediate rows are blended into
 * each destination row. Both passes read index and weight tables, and an instance holds one set,
 * so building them for a new job replaces the previous job's. Whole-plane calls go through Run,
 * which keeps source row r in intermediate row r, while streamed calls go through WindowRow, which
 * keeps only two rows. With AVX2 the leading columns are vectorised and scalar loops finish each
 * row with the same arithmetic.
 */
#include "Utilities/NV12Scaler.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KETREL_SCALER_AVX2 1
#endif

namespace {

constexpr int kOne = 16384;             // 1.0 in Q14
constexpr int kVerticalRound = 524288;  // 0.5 in Q20
// 16 bytes is what callers may rely on; 32 lets the intermediate take whole 256-bit stores.
constexpr int kAlignment = 32;
// Four outputs use eight int16 weights, which fill one 128-bit lane, so a 256-bit register handles
// two groups at once.
constexpr int kGroupOutputs = 4;
constexpr int kGroupWindow = 16;

// The cast truncates toward zero, so adding just under a half first gives the nearest integer:
// 8191.6 becomes 8192. Adding exactly 0.5 could itself round a value just below one half up to 1.
int16_t RoundQ14(float w) {
  return static_cast<int16_t>(w >= 0.0f ? w + 0.49999997f : w - 0.49999997f);
}

// Left (or upper) sample index and the Q14 weight of the right (or lower) one for each of the
// `dst` positions; the last positions take the last source sample at full weight.
template <class Store>
void BuildAxis(int src, int dst, Store store) {
  // Kept as an exact 64-bit product i * src, so no rounding error builds up from one position to
  // the next.
  int64_t accumulated = 0;
  for (int i = 0; i < dst; ++i, accumulated += src) {
    const float pos = static_cast<float>(accumulated) / static_cast<float>(dst);
    const int n = static_cast<int>(pos);
    // For src 4 and dst 8, position 3 is 1.5 and stores index 1 with weight 8192. Position 7 is
    // 3.5, past the last pair, and stores index 2 with weight 16384, which reads sample 3 alone.
    const float w = n < src - 1 ? (pos - static_cast<float>(n)) * static_cast<float>(kOne) : static_cast<float>(kOne);
    // The index stops at src - 2 so that index + 1 is still a valid sample; this needs src to be
    // at least 2.
    store(i, std::min(src - 2, n), RoundQ14(w));
  }
}

// Q14 weights times Q6 samples give Q20, hence the shift by 20. White stays white: 16320 * 16384
// plus the rounding term, shifted, is 255.
uint8_t VerticalValue(int w0, int w1, int upper, int lower) {
  const int v = (w0 * upper + w1 * lower + kVerticalRound) >> 20;
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void* AlignedAlloc(size_t bytes) {
  // aligned_alloc expects a size that is a multiple of the alignment, so 33 bytes become 64, and a
  // request for 0 still gets 32.
  const size_t rounded = (std::max<size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
  return std::aligned_alloc(kAlignment, rounded);
}

bool Aligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

#ifdef KETREL_SCALER_AVX2

bool HasAvx2() {
  // The processor is queried once and the answer kept, since this is asked again for every
  // destination row.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Puts one 16-byte window in each 128-bit lane. Both loads read a full 16 bytes whatever the group
// needs, so BuildGroups admits only windows that end inside the row.
__attribute__((target("avx2"))) inline __m256i LoadWindows(const uint8_t* row, int32_t first, int32_t second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + second)), 1);
}

__attribute__((target("avx2"))) inline __m256i HorizontalGroups(const uint8_t* row, const int32_t* base,
                                                                  const uint8_t* shuffle, const int16_t* weights) {
  // The byte shuffle cannot cross 128-bit lanes, which is why each group has a window and a
  // shuffle pattern of its own.
  const __m256i samples = _mm256_shuffle_epi8(LoadWindows(row, base[0], base[1]),
                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle)));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
  // madd multiplies sample pairs by weight pairs and adds each pair of products, giving eight Q14
  // sums. The shift by 8 takes them to Q6, exactly as the scalar code in HorizontalRow does.
  return _mm256_srai_epi32(_mm256_madd_epi16(samples, w), 8);
}

// Four groups (16 outputs) per step; `groups` is a multiple of 4.
template <bool kAligned>
__attribute__((target("avx2"))) void HorizontalAvx2(const uint8_t* row, const int32_t* base, const uint8_t* shuffle,
                                                    const int16_t* weights, int16_t* out, int groups) {
  for (int g = 0; g < groups; g += 4) {
    const __m256i a = HorizontalGroups(row, base + g, shuffle + kGroupWindow * g, weights + 8 * g);
    const __m256i b = HorizontalGroups(row, base + g + 2, shuffle + kGroupWindow * (g + 2), weights + 8 * (g + 2));
    // packs works lane by lane and leaves the quarters ordered a-low, b-low, a-high, b-high; 0xD8
    // swaps the middle two so that the outputs run left to right.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    auto* dst = reinterpret_cast<__m256i*>(out + kGroupOutputs * g);
    if (kAligned) {
      // Needs a 32-byte aligned address. Intermediate rows start on such a boundary and each step
      // writes 16 int16 values, exactly 32 bytes, so the alignment holds along the row.
      _mm256_store_si256(dst, packed);
    } else {
      _mm256_storeu_si256(dst, packed);
    }
  }
}

// 16 outputs per step; returns how many were written.
template <bool kAligned>
__attribute__((target("avx2"))) int VerticalAvx2(const int16_t* upper, const int16_t* lower, int w0, int w1,
                                                 uint8_t* dst, int width) {
  // Each 32-bit element holds w0 in its low half and w1 in its high half, matching the upper,
  // lower order that the unpack instructions produce below.
  const __m256i weights = _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(w1) << 16) | (w0 & 0xFFFF)));
  const __m256i round = _mm256_set1_epi32(kVerticalRound);
  int j = 0;
  for (; j + 16 <= width; j += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + j));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + j));
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), round), 20);
    const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), round), 20);
    // The unpacks and this pack all work within lanes, so their reorderings cancel out and the 16
    // words are back in column order without a permute.
    const __m256i words = _mm256_packs_epi32(lo, hi);
    // packus limits values to 0..255 like the clamp in VerticalValue. It leaves columns 0-7 and
    // 8-15 in separate lanes, and the permute brings them together in the low 128 bits.
    const __m128i bytes = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0xD8));
    auto* out = reinterpret_cast<__m128i*>(dst + j);
    if (kAligned) {
      _mm_store_si128(out, bytes);
    } else {
      _mm_storeu_si128(out, bytes);
    }
  }
  // Columns from here to width, at most 15, are left to the caller's scalar loop, so no store
  // passes the end of the destination row.
  return j;
}

#else

bool HasAvx2() { return false; }

#endif

}  // namespace

bool NV12Scaler::Vectorised() { return HasAvx2(); }

NV12Scaler::~NV12Scaler() { deallocate(); }

bool NV12Scaler::NewAlignedSHORTArray(ShortArray& array, unsigned count) {
  array.reset();
  array.reset(static_cast<int16_t*>(AlignedAlloc(sizeof(int16_t) * static_cast<size_t>(count))));
  return array != nullptr;
}

bool NV12Scaler::NewAlignedINTArray(IntArray& array, unsigned count) {
  array.reset();
  array.reset(static_cast<int32_t*>(AlignedAlloc(sizeof(int32_t) * static_cast<size_t>(count))));
  return array != nullptr;
}

// The old buffers go before the arguments are checked, so after any failure pitch_ is 0 and both
// Fits and StreamFits refuse jobs until a later call succeeds.
bool NV12Scaler::allocate(const int& source_rows, const int& destination_width, const int& destination_height) {
  deallocate();
  if (source_rows <= 0 || destination_width <= 0 || destination_height <= 0) return false;
  // Counted in int16 elements: a width of 100 gives 112. A multiple of 16 elements is a multiple
  // of 32 bytes, so every intermediate row starts as aligned as the first.
  const int pitch = (destination_width + 15) / 16 * 16;
  const auto w = static_cast<unsigned>(destination_width);
  const auto h = static_cast<unsigned>(destination_height);
  // The tables serve either plane. Y takes two weights per column and UV four per U,V pair, so 2 *
  // w covers both. The extra group entry keeps the arrays non-empty for widths below 4.
  const bool ok = NewAlignedSHORTArray(intermediate_, static_cast<unsigned>(pitch) * static_cast<unsigned>(source_rows)) &&
                  NewAlignedINTArray(x_index_, w) && NewAlignedSHORTArray(x_weights_, 2 * w) &&
                  NewAlignedINTArray(y_index_, h) && NewAlignedSHORTArray(y_weights_, 2 * h) &&
                  NewAlignedINTArray(group_base_, w / kGroupOutputs + 1);
  group_shuffle_.reset(static_cast<uint8_t*>(AlignedAlloc(kGroupWindow * (w / kGroupOutputs + 1))));
  if (!ok || !group_shuffle_) {
    deallocate();
    return false;
  }
  // Padding columns are read by whole-vector loads; keep them defined.
  std::memset(intermediate_.get(), 0, sizeof(int16_t) * static_cast<size_t>(pitch) * static_cast<size_t>(source_rows));
  // Set only once every buffer exists, because a positive pitch_ is what the job checks take as
  // proof of a usable allocation.
  pitch_ = pitch;
  source_rows_ = source_rows;
  destination_width_ = destination_width;
  destination_height_ = destination_height;
  return true;
}

void NV12Scaler::deallocate() {
  intermediate_.reset();
  x_index_.reset();
  x_weights_.reset();
  y_index_.reset();
  y_weights_.reset();
  group_base_.reset();
  group_shuffle_.reset();
  vector_groups_ = 0;
  pitch_ = 0;
  source_rows_ = 0;
  destination_width_ = 0;
  destination_height_ = 0;
}

bool NV12Scaler::Fits(Plane plane, const uint8_t* src, int src_width, int src_height, int src_pitch,
                      const uint8_t* dst, int dst_width, int dst_height, int dst_pitch) const {
  // UV needs 4 because its plane is halved both ways and BuildAxis needs two samples on each axis.
  const int min_source = plane == Plane::kY ? 2 : 4;
  // Compared with the allocated rows in the plane's own terms: a 1080-row image needs 1080
  // intermediate rows for Y but 540 for UV. Destination limits stay in luma units for both planes.
  const int source_rows = plane == Plane::kY ? src_height : src_height / 2;
  return pitch_ > 0 && src != nullptr && dst != nullptr && src_width >= min_source && src_height >= min_source &&
         dst_width >= 1 && dst_height >= 1 && src_pitch >= src_width && dst_pitch >= dst_width &&
         source_rows <= source_rows_ && dst_width <= destination_width_ && dst_height <= destination_height_;
}

void NV12Scaler::build_resize_table_y(int src_width, int src_height, int dst_width, int dst_height) {
  BuildAxis(src_width, dst_width, [this](int i, int index, int16_t w1) {
    x_index_[i] = index;
    // Taking the left weight as the remainder makes each pair sum to exactly 16384, so a flat area
    // keeps its value.
    x_weights_[2 * i] = static_cast<int16_t>(kOne - w1);
    x_weights_[2 * i + 1] = w1;
  });
  BuildAxis(src_height, dst_height, [this](int i, int index, int16_t w1) {
    y_index_[i] = index;
    y_weights_[2 * i] = static_cast<int16_t>(kOne - w1);
    y_weights_[2 * i + 1] = w1;
  });
  BuildGroups(false, dst_width, src_width);
}

void NV12Scaler::build_resize_table_uv(int src_width, int src_height, int dst_width, int dst_height) {
  if (dst_width >= 2) {
    BuildAxis(src_width / 2, dst_width / 2, [this](int i, int index, int16_t w1) {
      // The axis counts U,V pairs but the table holds byte offsets, so pair 3 becomes 6: U is at
      // bytes 6 and 8, V at 7 and 9. The row table below counts whole rows and is not doubled.
      x_index_[i] = 2 * index;
      const auto w0 = static_cast<int16_t>(kOne - w1);
      // The same weight pair is stored twice, once for U and once for V, so that four weights line
      // up with the four shuffled samples.
      x_weights_[4 * i] = w0;
      x_weights_[4 * i + 1] = w1;
      x_weights_[4 * i + 2] = w0;
      x_weights_[4 * i + 3] = w1;
    });
  }
  if (dst_height >= 2) {
    BuildAxis(src_height / 2, dst_height / 2, [this](int i, int index, int16_t w1) {
      y_index_[i] = index;
      y_weights_[2 * i] = static_cast<int16_t>(kOne - w1);
      y_weights_[2 * i + 1] = w1;
    });
  }
  BuildGroups(true, dst_width / 2 * 2, src_width);
}

// Y: a group is four columns, each reading samples (d, d + 1) of the window. UV: a group is two
// pairs, each reading U at (d, d + 2) and V at (d + 1, d + 3). The leading groups whose window
// holds all their samples and stays inside the row take the vector path; the rest stay scalar
// (only strong downscaling, beyond about 4:1, spreads a group wider than its window).
void NV12Scaler::BuildGroups(bool uv, int outputs, int row_bytes) {
  // Cleared first so that groups from an earlier job are not reused; without AVX2 it stays 0 and
  // HorizontalRow is fully scalar.
  vector_groups_ = 0;
  if (!HasAvx2()) return;
  const int groups = outputs / kGroupOutputs;
  const int per_group = uv ? 2 : 4;
  for (int g = 0; g < groups; ++g) {
    const int32_t base = x_index_[per_group * g];
    // Furthest byte the group reads, relative to its window. For Y at 4:1 the indices 0, 4, 8, 12
    // give 13, which fits; at 5:1 the indices 0, 5, 10, 15 give 16, which does not.
    const int32_t last = x_index_[per_group * g + per_group - 1] - base + (uv ? 3 : 1);
    // Stops rather than skips, because the vector path covers one unbroken run of groups from
    // column 0 and the scalar loop takes over where it ends.
    if (last >= kGroupWindow || base + kGroupWindow > row_bytes) break;
    uint8_t* shuffle = group_shuffle_.get() + kGroupWindow * g;
    for (int k = 0; k < per_group; ++k) {
      const auto d = static_cast<uint8_t>(x_index_[per_group * g + k] - base);
      const uint8_t samples[4] = {d, static_cast<uint8_t>(d + (uv ? 2 : 1)), static_cast<uint8_t>(d + 1),
                                  static_cast<uint8_t>(d + 3)};
      for (int n = 0; n < (uv ? 4 : 2); ++n) {
        // A Y column fills 4 shuffle bytes and a UV pair 8, two per sample. A Y column with k = 1
        // and d = 2 writes 2, 0x80, 3, 0x80 at bytes 4 to 7.
        shuffle[(uv ? 8 : 4) * k + 2 * n] = samples[n];
        shuffle[(uv ? 8 : 4) * k + 2 * n + 1] = 0x80;  // zero high byte: samples become int16
      }
    }
    group_base_[g] = base;
    vector_groups_ = g + 1;
  }
}

// Filters one source row into intermediate row `row`, which is the source row number in Run but a
// slot number, 0 or 1, in WindowRow.
template <bool kAligned>
void NV12Scaler::HorizontalRow(bool uv, const uint8_t* src_row, int row, int dst_width) {
  int16_t* out = intermediate_.get() + static_cast<size_t>(row) * pitch_;
  const int32_t* index = x_index_.get();
  const int16_t* weights = x_weights_.get();
  int done = 0;  // intermediate outputs written
#ifdef KETREL_SCALER_AVX2
  // The vector loop takes four groups per step, so the count is rounded down: 25 usable groups
  // give 24, or 96 outputs, and the scalar loop starts at column 96.
  const int groups = vector_groups_ / 4 * 4;
  if (groups > 0) {
    HorizontalAvx2<kAligned>(src_row, group_base_.get(), group_shuffle_.get(), weights, out, groups);
    done = groups * kGroupOutputs;
  }
#endif
  if (!uv) {
    for (int j = done; j < dst_width; ++j) {
      const uint8_t* s = src_row + index[j];
      // The largest result is 255 * 16384 >> 8 = 16320, well within int16.
      out[j] = static_cast<int16_t>((weights[2 * j] * s[0] + weights[2 * j + 1] * s[1]) >> 8);
    }
    return;
  }
  // done counts single outputs while k counts pairs; done is a multiple of 16, so the halving is
  // exact.
  for (int k = done / 2; k < dst_width / 2; ++k) {
    const uint8_t* s = src_row + index[k];
    const int16_t* w = weights + 4 * k;
    out[2 * k] = static_cast<int16_t>((w[0] * s[0] + w[1] * s[2]) >> 8);
    out[2 * k + 1] = static_cast<int16_t>((w[2] * s[1] + w[3] * s[3]) >> 8);
  }
}

// Relies on source rows r and r + 1 being adjacent in the intermediate. The streamed path calls
// VerticalRows directly, since there the upper row may sit in the second slot and the lower in the
// first.
template <bool kAligned>
void NV12Scaler::VerticalRow(int dst_row, uint8_t* dst, int width) {
  const int16_t* upper = intermediate_.get() + static_cast<size_t>(y_index_[dst_row]) * pitch_;
  VerticalRows<kAligned>(upper, upper + pitch_, dst_row, dst, width);
}

template <bool kAligned>
void NV12Scaler::VerticalRows(const int16_t* upper, const int16_t* lower, int dst_row, uint8_t* dst, int width) {
  const int w0 = y_weights_[2 * dst_row];
  const int w1 = y_weights_[2 * dst_row + 1];
  int j = 0;
#ifdef KETREL_SCALER_AVX2
  if (HasAvx2()) j = VerticalAvx2<kAligned>(upper, lower, w0, w1, dst, width);
#endif
  for (; j < width; ++j) dst[j] = VerticalValue(w0, w1, upper[j], lower[j]);
}

void NV12Scaler::resize_horizontal_y(const uint8_t* src_row, int row, int dst_width) {
  HorizontalRow<false>(false, src_row, row, dst_width);
}

void NV12Scaler::resize_horizontal_uv(const uint8_t* src_row, int row, int dst_width) {
  HorizontalRow<false>(true, src_row, row, dst_width);
}

// Alignment here concerns the stores into the intermediate row, not src_row, which may start
// anywhere.
void NV12Scaler::resize_horizontal_y_to_aligned_buffer(const uint8_t* src_row, int row, int dst_width) {
  HorizontalRow<true>(false, src_row, row, dst_width);
}

void NV12Scaler::resize_horizontal_uv_to_aligned_buffer(const uint8_t* src_row, int row, int dst_width) {
  HorizontalRow<true>(true, src_row, row, dst_width);
}

void NV12Scaler::resize_vertical_y(int dst_row, uint8_t* dst, int dst_width) {
  VerticalRow<false>(dst_row, dst, dst_width);
}

// The width is rounded down to whole U,V pairs, since the horizontal pass produces no value for an
// odd last column.
void NV12Scaler::resize_vertical_uv(int dst_row, uint8_t* dst, int dst_width) {
  VerticalRow<false>(dst_row, dst, dst_width / 2 * 2);
}

void NV12Scaler::resize_vertical_y_to_aligned_buffer(int dst_row, uint8_t* dst, int dst_width) {
  VerticalRow<true>(dst_row, dst, dst_width);
}

void NV12Scaler::resize_vertical_uv_to_aligned_buffer(int dst_row, uint8_t* dst, int dst_width) {
  VerticalRow<true>(dst_row, dst, dst_width / 2 * 2);
}

// The horizontal pass runs only on the source rows that some destination row reads; the upper
// row index never decreases, so each needed row is produced once, just before its first use.
// The UV plane has half the rows, and its vertical pass writes whole U,V pairs.
template <NV12Scaler::Plane kPlane, bool kAligned>
bool NV12Scaler::Run(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
                     int dst_height, int dst_pitch) {
  constexpr bool kUv = kPlane == Plane::kUV;
  if (!Fits(kPlane, src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch)) return false;
  // An aligned start plus a pitch that is a multiple of 16 makes every destination row start
  // aligned, as the aligned stores require.
  if (kAligned && (!Aligned16(dst) || dst_pitch % 16 != 0)) return false;
  // Comes after Fits, so an invalid job still returns false even when the destination is this
  // small.
  if (kUv && (dst_width < 2 || dst_height < 2)) return true;
  if (kUv) {
    build_resize_table_uv(src_width, src_height, dst_width, dst_height);
  } else {
    build_resize_table_y(src_width, src_height, dst_width, dst_height);
  }
  const int rows = kUv ? dst_height / 2 : dst_height;
  const int vertical_width = kUv ? dst_width / 2 * 2 : dst_width;
  int next_row = 0;
  for (int i = 0; i < rows; ++i) {
    // Within the source, because BuildAxis stops the upper index at two below the row count.
    const int last_needed = y_index_[i] + 1;
    // Starting at the larger value skips rows already filtered when enlarging and rows nobody
    // reads when shrinking: 8 rows to 2 filters only 0, 1, 4 and 5.
    for (int r = std::max(next_row, y_index_[i]); r <= last_needed; ++r) {
      HorizontalRow<kAligned>(kUv, src + static_cast<size_t>(r) * src_pitch, r, dst_width);
    }
    next_row = std::max(next_row, last_needed + 1);
    VerticalRow<kAligned>(i, dst + static_cast<size_t>(i) * dst_pitch, vertical_width);
  }
  return true;
}

bool NV12Scaler::bilinear_y(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst,
                            int dst_width, int dst_height, int dst_pitch) {
  return Run<Plane::kY, false>(src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch);
}

bool NV12Scaler::bilinear_uv(const uint8_t* src_uv, int src_width, int src_height, int src_pitch, uint8_t* dst_uv,
                             int dst_width, int dst_height, int dst_pitch) {
  return Run<Plane::kUV, false>(src_uv, src_width, src_height, src_pitch, dst_uv, dst_width, dst_height, dst_pitch);
}

bool NV12Scaler::bilinear_y_to_aligned_buffer(const uint8_t* src, int src_width, int src_height, int src_pitch,
                                              uint8_t* dst, int dst_width, int dst_height, int dst_pitch) {
  return Run<Plane::kY, true>(src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch);
}

bool NV12Scaler::bilinear_uv_to_aligned_buffer(const uint8_t* src_uv, int src_width, int src_height, int src_pitch,
                                               uint8_t* dst_uv, int dst_width, int dst_height, int dst_pitch) {
  return Run<Plane::kUV, true>(src_uv, src_width, src_height, src_pitch, dst_uv, dst_width, dst_height, dst_pitch);
}

// Source height has no upper limit here because the window reuses two intermediate rows. Pointers
// are not checked, as they arrive only with the row calls.
bool NV12Scaler::StreamFits(Plane plane, int src_width, int src_height, int src_pitch, int dst_width,
                            int dst_height) const {
  const int min_source = plane == Plane::kY ? 2 : 4;
  return pitch_ > 0 && source_rows_ >= 2 && src_width >= min_source && src_height >= min_source && dst_width >= 1 &&
         dst_height >= 1 && src_pitch >= src_width && dst_width <= destination_width_ &&
         dst_height <= destination_height_;
}

const int16_t* NV12Scaler::WindowRow(bool uv, const uint8_t* src, int r) {
  const int slot = r & 1;
  // Rows are recognised by number alone, so a new image under the same job needs restart_stream
  // first, or pixels of the old one would be reused.
  if (window_row_[slot] != r) {
    HorizontalRow<false>(uv, src + static_cast<size_t>(r) * stream_src_pitch_, slot, stream_dst_width_);
    window_row_[slot] = r;
  }
  return intermediate_.get() + static_cast<size_t>(slot) * pitch_;
}

bool NV12Scaler::start_y(int src_width, int src_height, int src_pitch, int dst_width, int dst_height) {
  // The window is emptied because its rows were filtered with the previous tables. The zero width
  // marks the stream as not started and is replaced only after the checks pass and the tables are
  // built.
  window_row_[0] = window_row_[1] = -1;
  stream_dst_width_ = 0;
  if (!StreamFits(Plane::kY, src_width, src_height, src_pitch, dst_width, dst_height)) return false;
  build_resize_table_y(src_width, src_height, dst_width, dst_height);
  stream_src_pitch_ = src_pitch;
  stream_dst_width_ = dst_width;
  return true;
}

bool NV12Scaler::start_uv(int src_width, int src_height, int src_pitch, int dst_width, int dst_height) {
  window_row_[0] = window_row_[1] = -1;
  stream_dst_width_ = 0;
  if (!StreamFits(Plane::kUV, src_width, src_height, src_pitch, dst_width, dst_height)) return false;
  // As with bilinear_uv, a destination narrower or lower than 2 stays unwritten.
  if (dst_width < 2 || dst_height < 2) return true;
  build_resize_table_uv(src_width, src_height, dst_width, dst_height);
  stream_src_pitch_ = src_pitch;
  stream_dst_width_ = dst_width;
  return true;
}

// Rows r and r + 1 sit in different slots, and r never decreases, so a slot is overwritten only
// once no later destination row reads it.
void NV12Scaler::y_row(const uint8_t* src, int dst_row, uint8_t* dst) {
  if (stream_dst_width_ == 0) return;
  // dst_row must be below the height given to start_y, since it indexes the tables directly.
  const int r = y_index_[dst_row];
  const int16_t* upper = WindowRow(false, src, r);
  const int16_t* lower = WindowRow(false, src, r + 1);
  VerticalRows<false>(upper, lower, dst_row, dst, stream_dst_width_);
}

// dst_row counts UV rows, so it runs to half the luma height given to start_uv.
void NV12Scaler::uv_row(const uint8_t* src_uv, int dst_row, uint8_t* dst_uv) {
  if (stream_dst_width_ == 0) return;
  const int r = y_index_[dst_row];
  const int16_t* upper = WindowRow(true, src_uv, r);
  const int16_t* lower = WindowRow(true, src_uv, r + 1);
  VerticalRows<false>(upper, lower, dst_row, dst_uv, stream_dst_width_ / 2 * 2);
}
