#include "Manager/EngineSettingConversion.h"

#include <cmath>
#include <limits>

int EngineSettingConversion::toInt32(std::int64_t value, std::string_view name) const {
  constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (value < lo || value > hi) {
    if (warn_) warn_("setting " + std::string(name) + " " + std::to_string(value) + " does not fit 32 bits; held to it");
    return static_cast<int>(value < lo ? lo : hi);
  }
  return static_cast<int>(value);
}

std::uint32_t EngineSettingConversion::toUInt32(std::int64_t value, std::string_view name) const {
  constexpr std::int64_t hi = std::numeric_limits<std::uint32_t>::max();
  if (value < 0 || value > hi) {
    if (warn_) {
      warn_("setting " + std::string(name) + " " + std::to_string(value) + " does not fit 32 bits unsigned; held to it");
    }
    return static_cast<std::uint32_t>(value < 0 ? 0 : hi);
  }
  return static_cast<std::uint32_t>(value);
}

float EngineSettingConversion::toFloat(double value, std::string_view name, float fallback) const {
  if (!std::isfinite(value)) {
    if (warn_) warn_("setting " + std::string(name) + " is not a finite number; using " + std::to_string(fallback));
    return fallback;
  }
  constexpr double hi = std::numeric_limits<float>::max();
  if (value > hi || value < -hi) {
    if (warn_) warn_("setting " + std::string(name) + " does not fit a float; held to it");
    return static_cast<float>(value > 0 ? hi : -hi);
  }
  return static_cast<float>(value);
}

namespace {
int Truncated(double value) {
  if (!(value > std::numeric_limits<int>::min())) return value != value ? 0 : std::numeric_limits<int>::min();
  if (!(value < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}
}  // namespace

PixelRect RectFromFractions(FocusRect r, double W, double H, double aspectRatio) {
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h)) {
    r = FocusRect::defaultRect();
  }
  double width = r.w * W;
  double height = aspectRatio * width;
  double x = r.x * W;
  double y = (r.y + r.h / 2) * H - height / 2;
  if (y < 0) {
    y = 0;
    if (height > H) height = H;
  } else if (y + height > H) {
    height = H - y;
  }
  x = std::max(0.0, x);
  if (x + width > W) width = W - x;
  return {Truncated(x), Truncated(y), Truncated(width), Truncated(height)};
}
