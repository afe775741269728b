/*
 * Turns configured colour components from 0 to 255 into opaque Qt colours and picks one for each
 * border mode.
 */
#include "BorderPalette.h"

#include <algorithm>

#include "Manager/ConfigManager.h"

QColor BorderPalette::fromComponents(std::int64_t r, std::int64_t g, std::int64_t b) {
  // Clamped before scaling, so fromRgbF() gets values in its range: 300 counts as 255 and gives
  // 1.0, -5 gives 0.0.
  auto unit = [](std::int64_t v) { return static_cast<float>(std::clamp<std::int64_t>(v, 0, 255)) / 255.0f; };
  return QColor::fromRgbF(unit(r), unit(g), unit(b), 1.0f);
}

BorderPalette BorderPalette::fromConfig(const ConfigManager& c) {
  // Filled by position, so this order must match the palette's own.
  return {fromComponents(c.rectColorR, c.rectColorG, c.rectColorB),
          fromComponents(c.trackColorR, c.trackColorG, c.trackColorB),
          fromComponents(c.speakColorR, c.speakColorG, c.speakColorB),
          fromComponents(c.ignoreColorR, c.ignoreColorG, c.ignoreColorB),
          fromComponents(c.focusColorR, c.focusColorG, c.focusColorB)};
}

QColor BorderPalette::colorFor(BorderMode mode) const {
  switch (mode) {
    case BorderMode::tracking: return track;
    case BorderMode::speak: return speak;
    case BorderMode::ignore: return ignore;
    case BorderMode::focus:
    case BorderMode::pip: return focus;
    // These share the plain rectangle colour. With no default label, compilers can warn when a new
    // mode is not handled.
    case BorderMode::normal:
    case BorderMode::editing: break;
  }
  return rect;
}
