/*
 * Converts plain numbers into the camera manager's value types and enumerators into names for
 * display or logging. The functions keep no state, and input outside the accepted range ends in
 * none or a fallback value instead of an invalid enumerator.
 */
#include "Manager/CameraManagerTypes.h"

#include <cmath>

std::optional<Display> DisplayFromRawValue(std::int64_t rawValue) {
  switch (rawValue) {
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 90: case 91:
      return static_cast<Display>(rawValue);
    default:
      return std::nullopt;
  }
}

std::string_view DisplayName(Display mode) {
  switch (mode) {
    case Display::compose: return "compose";
    case Display::focus: return "focus";
    case Display::grid: return "grid";
    case Display::presentation: return "presentation";
    case Display::speaker: return "speaker";
    case Display::singleSpeaker: return "singleSpeaker";
    case Display::topDown: return "topDown";
    case Display::twoGroup: return "twoGroup";
    case Display::panorama: return "panorama";
    case Display::bodyFit: return "bodyFit";
    case Display::audioFit: return "audioFit";
  }
  return "compose";
}

FlickerMode FlickerModeFrom(double value) {
  // The negated test also catches NaN, which would make the cast below undefined; 2.9 truncates to
  // 2, sixty.
  if (!(value >= 0) || value >= 3) return FlickerMode::automatic;
  return static_cast<FlickerMode>(static_cast<int>(value));
}

std::string_view FlickerModeName(FlickerMode mode) {
  switch (mode) {
    case FlickerMode::fifty: return "fifty";
    case FlickerMode::sixty: return "sixty";
    case FlickerMode::automatic: break;
  }
  return "auto";
}

RangedControl NormalisedControl(double cur, double min, double max, bool fixedBrightnessRange) {
  RangedControl control;
  control.enable = min < max;
  // The fixed range replaces the published limits alone. The fraction below still uses the
  // camera's own range: 50 within 0..200 gives 0.25.
  control.max = fixedBrightnessRange ? 2.0f : static_cast<float>(max);
  control.min = fixedBrightnessRange ? -2.0f : static_cast<float>(min);
  // An empty range (or the not-open answer 0, 0, 0) would divide by zero.
  control.value = control.enable ? static_cast<float>((cur - min) / (max - min)) : 0.0f;
  return control;
}

std::optional<UVCMode> UVCModeFromRawValue(std::int64_t rawValue) {
  // The bound is the last enumerator, fov, and has to move when a mode is added.
  if (rawValue < 0 || rawValue > 9) return std::nullopt;
  return static_cast<UVCMode>(rawValue);
}

ControlResolution ControlResolutionFor(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // For 1024 x 769 this is 1.25 * 769 = 961.25, truncated to 961 and raised to 962.
  auto h = static_cast<std::int64_t>(1280.0 / width * height);
  if (h % 2 != 0) h += 1;
  return {1280.0, static_cast<double>(h)};
}
