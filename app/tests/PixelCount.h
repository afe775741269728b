#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// How many pixels of `area` (cut to the image) `pick` accepts: what a screenshot shows in a
// place, as a user would look for it (a label drawn, a bar that stands out, an arrow not a box).
template <class Pick>
int CountPixels(const QImage& image, const QRect& area, Pick pick) {
  const QRect inside = area.intersected(image.rect());
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) count += pick(image.pixelColor(x, y)) ? 1 : 0;
  }
  return count;
}
