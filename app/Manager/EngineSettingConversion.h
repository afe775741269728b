#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Manager/ConfigManager.h"

// Settings as the vision service takes them: 32-bit integers and single-precision floats. A value
// that does not fit is held to the nearest one that does, and a value that is not finite becomes
// `fallback`; each such change is reported once through `warn` with the setting's name.
class EngineSettingConversion {
 public:
  using Warn = std::function<void(const std::string&)>;
  explicit EngineSettingConversion(Warn warn) : warn_(std::move(warn)) {}

  int toInt32(std::int64_t value, std::string_view name) const;
  std::uint32_t toUInt32(std::int64_t value, std::string_view name) const;
  float toFloat(double value, std::string_view name, float fallback = 0) const;

 private:
  Warn warn_;
};

// A rectangle in camera pixels from fractions of the frame: the stored width and left edge, a
// 16:9 height (`aspectRatio` x width) around the stored vertical centre, then clipped to the
// frame. Fractions that are not finite give the default rectangle's place.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};
PixelRect RectFromFractions(FocusRect fractions, double frameWidth, double frameHeight, double aspectRatio);
