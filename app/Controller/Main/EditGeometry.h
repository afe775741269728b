#pragma once

#include <optional>

// Points and rectangles of region editing, in camera pixels unless a name says otherwise
// (origin top-left, y downward).
struct EditPoint {
  double x = 0;
  double y = 0;
  bool operator==(const EditPoint&) const = default;
};

struct EditRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  // Half-open on the far edges, like the toolkit's own rectangles.
  bool contains(EditPoint p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
  bool operator==(const EditRect&) const = default;
};

// A coordinate as the vision service takes it: truncated toward zero. Empty for a value that is
// not finite or does not fit 32 bits; the caller then sends nothing.
std::optional<int> TruncatedInt32(double value);

// The four values of a rectangle truncated, or empty when any does not convert.
struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const IntRect&) const = default;
};
std::optional<IntRect> TruncatedRect(double x, double y, double width, double height);
