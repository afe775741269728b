#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Extensions/CameraProjection.h"

// The value types the camera manager publishes and the control panels read.

enum class ConnectMode { searching = 0, connecting = 1, connected = 2, disconnected = 3 };

enum class Display {
  compose = 10,
  focus = 11,
  grid = 12,
  presentation = 13,
  speaker = 14,
  singleSpeaker = 15,
  topDown = 16,
  twoGroup = 17,
  panorama = 18,
  bodyFit = 90,
  audioFit = 91,
};
// Exactly the eleven raw values above; anything else is none.
std::optional<Display> DisplayFromRawValue(std::int64_t rawValue);
std::string_view DisplayName(Display mode);


enum class FlickerMode { automatic = 0, fifty = 1, sixty = 2 };
// 0, 1 and 2 are their modes; anything else (3 and above, negatives) is automatic.
FlickerMode FlickerModeFrom(double value);
// "auto", "fifty", "sixty".
std::string_view FlickerModeName(FlickerMode mode);

// A ranged image control: the camera's range and the position within it as a fraction 0..1.
struct RangedControl {
  bool enable = false;
  float max = 0;
  float min = 0;
  float value = 0;
  bool operator==(const RangedControl&) const = default;
};
using Brightness = RangedControl;  // also holds sharpness
using Contrast = RangedControl;
using Saturation = RangedControl;
using NR = RangedControl;
using Gamma = RangedControl;

struct Flicker {
  bool enable = false;
  std::vector<FlickerMode> modes{FlickerMode::automatic, FlickerMode::fifty, FlickerMode::sixty};
  FlickerMode value = FlickerMode::automatic;
};

// The record for a range read as (cur, min, max). Brightness keeps its display range -2..2
// (`fixedRange`); an empty range (min >= max) is disabled with value 0.
RangedControl NormalisedControl(double cur, double min, double max, bool fixedBrightnessRange);

// One camera control command.
enum class UVCMode {
  none = 0,
  check_doa = 1,
  doa = 2,
  brightness = 3,
  flicker = 4,
  contrast = 5,
  saturation = 6,
  sharpness = 7,
  gamma = 8,
  fov = 9,
};
std::optional<UVCMode> UVCModeFromRawValue(std::int64_t rawValue);

struct UVCEvent {
  UVCMode mode = UVCMode::none;
  float value = 0;
};

// The small-window size handed to the vision service as its control size.
struct ControlResolution {
  double width = 1280;
  double height = 720;
  bool operator==(const ControlResolution&) const = default;
};
// 1280 wide; the height from the aspect ratio, truncated and made even.
ControlResolution ControlResolutionFor(int width, int height);

struct OutputResolution {
  std::int64_t width = 1280;
  std::int64_t height = 720;
};
