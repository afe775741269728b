/*
 * Blends each byte of a plane with the byte at the same place in the previous plane, in one of two
 * independent ways. The table form precomputes the outcome for all 65536 byte pairs and then does
 * one lookup per byte; the averaging form computes rounded byte averages directly, with SSE2 where
 * available. Init must accept a size first, and both forms treat the plane as width x height
 * contiguous bytes with no row padding.
 */
#include "EffectManager/Denoise.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "EffectManager/FilterSize.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

constexpr int kBlockBytes = 16;

// Repeated rounding-up averages toward one value settle within 9 steps for any bytes, so more
// repeats change nothing; the cap keeps a huge level from spinning.
constexpr int kMaxAverageRepeats = 16;

// Rounds halves up exactly as _mm_avg_epu8 does, which the plain path needs to match the vector
// path.
inline int RoundingAverage(int a, int b) { return (a + b + 1) / 2; }

// Level 2 gives 1 repeat, level 1 gives 2 and level 0 gives 3. The inner max bounds very negative
// levels before the subtraction, which could otherwise overflow.
inline int RepeatsTowardCurrent(int level) {
  return level <= 2 ? std::min(kMaxAverageRepeats, 3 - std::max(level, -kMaxAverageRepeats)) : 0;
}

// Level 4 gives 1 repeat and level 5 gives 2. Level 3 gets none in either direction, so it uses
// the plain average.
inline int RepeatsTowardPrevious(int level) {
  return level > 3 ? std::min(kMaxAverageRepeats, level - 3) : 0;
}

}  // namespace

bool Denoise::Init(const int& width, const int& height) {
  const bool accepted = AcceptFilterSize("Denoise", width, height, 1);
  width_ = accepted ? width : 0;
  height_ = accepted ? height : 0;
  return accepted;
}

void Denoise::UpdateRatio() {
  switch (level_) {
    case 1: ratio_ = 0.875f; break;
    case 2: ratio_ = 0.75f; break;
    case 3: ratio_ = 0.5f; break;
    case 4: ratio_ = 0.25f; break;
    case 5: ratio_ = 0.125f; break;
    default: break;
  }
}

void Denoise::UpdateNRTable() {
  UpdateRatio();
  const float r = ratio_;
  for (int i = 0; i < 511; ++i) {
    // Index 255 stands for no difference, so entries 0 to 510 cover -255 to 255 and the table is
    // symmetric. At level 3 (ratio 0.5) a difference of 8 gives 8 x 0.5 = 4, a difference of 20
    // gives (0.5 - 12 x 0.5 / 92) x 20, about 8.7, and 33 or more gives 0.
    const int d = std::abs(i - 255);
    if (d > 32)
      table_[i] = 0.0f;
    else if (d < 9)
      table_[i] = static_cast<float>(d) * (1.0f - r);
    else
      table_[i] = (r - static_cast<float>(d - 8) * r / 92.0f) * static_cast<float>(d);
  }
  results_.resize(256 * 256);
  for (int c = 0; c < 256; ++c)
    for (int p = 0; p < 256; ++p) {
      // The table holds sizes without sign, so the direction toward the previous byte is chosen
      // below. At level 3, current 120 and previous 100 give 120 - 8.7 = 111.3, stored as 111.
      const float t = table_[c - p + 255];
      const float moved = c >= p ? static_cast<float>(c) - t : static_cast<float>(c) + t;
      // Truncation toward zero, then held to a byte.
      results_[c * 256 + p] = static_cast<uint8_t>(std::clamp(static_cast<int>(moved), 0, 255));
    }
}

bool Denoise::Do3DNRLookuptable_YUV(unsigned char* current, unsigned char* previous,
                                    const int& level) {
  if (current == nullptr || previous == nullptr || width_ <= 0 || height_ <= 0) return false;
  if (!table_built_ || level != level_) {
    // The level is stored first because the rebuild reads its ratio from level_.
    level_ = level;
    UpdateNRTable();
    table_built_ = true;
  }
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  const uint8_t* results = results_.data();
  for (size_t i = 0; i < count; ++i) current[i] = results[current[i] * 256 + previous[i]];
  return true;
}

// Builds the average, halves the pull when the difference exceeds 8, drops it above 32, and holds
// the result within 4 of the current byte. At level 5 with current 100 and previous 108, the
// average goes 104, 106, 107 and the final hold makes it 104. With previous 140 the byte stays
// 100.
uint8_t Denoise::Average3DNR(uint8_t current, uint8_t previous, int level) {
  const int c = current;
  const int p = previous;
  int d = RoundingAverage(p, c);
  for (int i = RepeatsTowardCurrent(level); i > 0; --i) d = RoundingAverage(d, c);
  for (int i = RepeatsTowardPrevious(level); i > 0; --i) d = RoundingAverage(d, p);
  // The cap does not alter either decision, since both thresholds lie below 127; it mirrors the
  // vector path.
  const int e = std::min(std::abs(c - p), 127);
  const int t = e <= 8 ? d : RoundingAverage(c, d);
  const int u = e <= 32 ? t : c;
  return static_cast<uint8_t>(std::clamp(u, std::max(c - 4, 0), std::min(c + 4, 255)));
}

bool Denoise::Do3DNR_YUV(unsigned char* current, unsigned char* previous, const int& level) {
  if (current == nullptr || previous == nullptr || width_ <= 0 || height_ <= 0) return false;
  // Because rows follow one another without gaps, this also makes the whole plane a multiple of
  // 16, so the last 16-byte load and store end exactly at its end.
  if (width_ % kBlockBytes != 0) {
    char buffer[kLogBufferSize];
    GenerateDebugLogString(buffer, kLogBufferSize,
                           "[Denoise] row length %d is not a multiple of %d", width_, kBlockBytes);
    KETREL_LOG(ERROR) << buffer;
    return false;
  }
  const int toward_current = RepeatsTowardCurrent(level);
  const int toward_previous = RepeatsTowardPrevious(level);
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
#ifdef __SSE2__
  const __m128i limit_gate = _mm_set1_epi8(127);
  const __m128i small_gate = _mm_set1_epi8(8);
  const __m128i motion_gate = _mm_set1_epi8(32);
  const __m128i band = _mm_set1_epi8(4);
  for (size_t i = 0; i < count; i += kBlockBytes) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current + i));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
    __m128i d = _mm_avg_epu8(p, c);
    for (int k = toward_current; k > 0; --k) d = _mm_avg_epu8(d, c);
    for (int k = toward_previous; k > 0; --k) d = _mm_avg_epu8(d, p);
    // SSE2 has no unsigned byte difference, so two saturating subtractions are combined: one of
    // them is 0 and the other is the absolute difference.
    const __m128i e = _mm_min_epu8(_mm_or_si128(_mm_subs_epu8(c, p), _mm_subs_epu8(p, c)), limit_gate);
    // e is at most 127, so the signed byte compares are exact.
    const __m128i is_large = _mm_cmpgt_epi8(e, small_gate);
    // Selects per byte without branching: the compare yields all ones or all zeros, which keeps
    // one operand and clears the other.
    const __m128i t = _mm_or_si128(_mm_and_si128(is_large, _mm_avg_epu8(c, d)), _mm_andnot_si128(is_large, d));
    const __m128i is_motion = _mm_cmpgt_epi8(e, motion_gate);
    const __m128i u = _mm_or_si128(_mm_and_si128(is_motion, c), _mm_andnot_si128(is_motion, t));
    // The saturating add and subtract stop at 255 and 0, which matches the clamp in the plain
    // path.
    const __m128i held = _mm_min_epu8(_mm_max_epu8(u, _mm_subs_epu8(c, band)), _mm_adds_epu8(c, band));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(current + i), held);
  }
#else
  (void)toward_current;
  (void)toward_previous;
  for (size_t i = 0; i < count; ++i) current[i] = Average3DNR(current[i], previous[i], level);
#endif
  return true;
}
