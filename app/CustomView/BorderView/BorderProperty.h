#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QPointF>

// The state of a drawn region: picks its outline colour and its name-tag style.
enum class BorderMode : int { normal = 0, editing = 1, tracking = 2, speak = 3, ignore = 4, focus = 5, pip = 6 };

// One region drawn by the overlay, in overlay coordinates (y down).
struct BorderProperty {
  std::vector<QPointF> points;  // outline corners; the first is the top-left corner
  float width = 0, height = 0;  // region size
  float lineWidth = 1.5f;
  float lineAlpha = 1.0f;  // not read: borders are drawn opaque
  BorderMode mode = BorderMode::normal;
  std::string name, title, company;
  bool hasTag = false, hasPin = false, hasAnchor = false, hasIgnore = false, isDashed = false;
  std::int64_t id = 0;  // compared with the overlay's hovered and selected ids

  bool operator==(const BorderProperty&) const = default;
};
