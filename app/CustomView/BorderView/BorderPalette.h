#pragma once

#include <cstdint>

#include <QColor>

#include "BorderProperty.h"

class ConfigManager;

// The outline colours by mode, from the settings' 0-255 components (out-of-range components are
// clamped), alpha 1.
struct BorderPalette {
  QColor rect = Qt::black;   // normal, editing
  QColor track = Qt::black;  // tracking
  QColor speak = Qt::black;  // speak
  QColor ignore = Qt::black;  // ignore
  QColor focus = Qt::black;  // focus, pip

  static BorderPalette fromConfig(const ConfigManager& config);
  static QColor fromComponents(std::int64_t r, std::int64_t g, std::int64_t b);

  QColor colorFor(BorderMode mode) const;
  bool operator==(const BorderPalette&) const = default;
};
