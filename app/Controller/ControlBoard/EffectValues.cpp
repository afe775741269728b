/*
 * Turns typed, preset and slider numbers into what the effect panel shows and sends, and turns
 * numbers into text and back. The clamping functions test NaN and the bounds first, then round,
 * then derive the fraction from the rounded value, so field and slider agree. Hundredths are
 * counted as whole numbers through ceilHundredths, which keeps float noise from pushing a value up
 * a step. Nothing here holds state.
 */
#include "Controller/ControlBoard/EffectValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace EffectValues {

namespace {

// Compared after scaling by 100, so it equals 1e-6 in x itself.
constexpr double kOnHundredth = 1e-4;  // of a hundredth, in units of hundredths

float fractionOf(double value, double min, double max) {
  if (!(max > min)) return 0.0f;  // an empty range has no position to divide by
  const double f = (value - min) / (max - min);
  return roundUpToHundredths(f);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

long long ceilHundredths(double x) {
  if (!std::isfinite(x)) return 0;
  const double scaled = x * 100.0;
  // The float for -1.18 scales to about -117.999995; a plain ceil would give -117, but it lies
  // within the tolerance of -118 and snaps there.
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) < kOnHundredth) return static_cast<long long>(nearest);
  return static_cast<long long>(std::ceil(scaled));
}

float roundUpToHundredths(double x) { return static_cast<float>(static_cast<double>(ceilHundredths(x)) / 100.0); }

Shown ev(float value, float min, float max) {
  double shown;
  // NaN needs its own branch: both comparisons below are false for it, and ceilHundredths would
  // turn it into 0 instead of min.
  if (std::isnan(value)) {
    shown = min;
  } else if (value > max) {
    shown = max;
  } else if (value < min) {
    shown = min;
  } else {
    shown = static_cast<double>(ceilHundredths(value)) / 100.0;
  }
  // In whole hundredths, so the fraction of a typed hundredth is exact as well.
  const long long v = ceilHundredths(shown), lo = ceilHundredths(min), hi = ceilHundredths(max);
  float fraction = 0.0f;
  if (hi > lo) {
    // v is at least lo here, so the division truncates downwards and adding 1 for a remainder
    // rounds up. For 0.5 on [-2, 2]: 100 * 250 / 400 is 62 with a remainder, giving 0.63.
    const long long numerator = 100 * (v - lo);
    const long long hundredths = numerator / (hi - lo) + (numerator % (hi - lo) > 0 ? 1 : 0);
    fraction = static_cast<float>(static_cast<double>(hundredths) / 100.0);
  }
  return {static_cast<float>(shown), fraction};
}

Shown lighting(float value) {
  float shown;
  if (std::isnan(value) || value < 0) {
    shown = 0;
  } else if (value > 100) {
    shown = 100;
  } else {
    shown = std::round(value);
  }
  return {shown, fractionOf(shown, 0, 100)};
}

Shown ranged(float value, float min, float max) {
  float shown;
  if (std::isnan(value)) {
    shown = min;
  } else if (value > max) {
    shown = max;
  } else if (value < min) {
    shown = min;
  } else {
    shown = std::round(value);
  }
  // The fraction comes from the rounded value and is itself rounded up: 1.4 on [0, 3] shows 1 and
  // gives 0.34.
  return {shown, fractionOf(shown, min, max)};
}

// Not an exact inverse of ev, since both round up: 0.5 on [-2, 2] gives the fraction 0.63, which
// comes back as 0.52.
float valueAt(float f, float min, float max) {
  return roundUpToHundredths(static_cast<double>(min) + (static_cast<double>(max) - min) * f);
}

std::string evText(float value) {
  if (value == 0.0f) value = 0.0f;  // no "-0.0"
  char buffer[64];
  // The last three bytes are held back so that ".0" always fits behind the digits.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer - 3, value);
  char* end = result.ptr;
  // "2" gets ".0"; text with a point or an exponent stays as it is, and the 'n' catches "nan" and
  // "inf".
  if (std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e' || c == 'n'; }) == end) {
    *end++ = '.';
    *end++ = '0';
  }
  return std::string(buffer, end);
}

std::string wholeText(float value) {
  if (!std::isfinite(value)) return "0";
  return std::to_string(std::llround(value));
}

std::optional<double> parseDecimal(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  // from_chars takes no leading plus, so it is skipped by hand; without this test "+-5" would then
  // be read as -5.
  if (*begin == '+' && (t.size() < 2 || t[1] == '-')) return std::nullopt;
  if (*begin == '+') ++begin;
  double value = 0;
  // The fixed format stops at an exponent, so "1e3" leaves text over and is refused below. "inf"
  // and "nan" do parse, hence the isfinite test.
  const auto result = std::from_chars(begin, t.data() + t.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> parseWhole(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  if (*begin == '+' && (t.size() < 2 || t[1] == '-')) return std::nullopt;
  if (*begin == '+') ++begin;
  long long value = 0;
  const auto result = std::from_chars(begin, t.data() + t.size(), value, 10);
  // A number too large for long long sets an error code and gives none, as does "12.5" with its
  // leftover text.
  if (result.ec != std::errc() || result.ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace EffectValues
