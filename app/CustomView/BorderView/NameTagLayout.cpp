/*
 * Decides the wording, background and position of a region's name tag without painting anything or
 * keeping state.
 */
#include "NameTagLayout.h"

#include <algorithm>

std::string NameTagLayout::text(const BorderProperty& border, std::int64_t hoveringRectId) {
  if (border.id == hoveringRectId) {
    return (border.company.empty() ? std::string("Company") : border.company) + "\n" +
           (border.title.empty() ? std::string("Title") : border.title);
  }
  return border.name.empty() ? std::string("Undefine") : border.name;
}

const char* NameTagLayout::styleImageName(BorderMode mode) {
  switch (mode) {
    case BorderMode::tracking: return "tag_name_style_tracking";
    case BorderMode::speak: return "tag_name_style_speaking";
    default: return "tag_name_style_normal";
  }
}

// The position test is strict, so a region starting at x = 0 gets no tag. An empty name hides the
// tag even while hovered.
bool NameTagLayout::isShown(const BorderProperty& border) {
  return border.hasTag && !border.points.empty() && border.points.front().x() > 0 && !border.name.empty();
}

// With text 60 x 14, scale 1 and a region at (100, 50), the tag is 85 x 22 at (99, 28). At region
// y 10 and height 80, the top would be -12, so it drops to 90; in a view 100 high that overflows,
// and it ends at y 10 plus the line width.
NameTagLayout NameTagLayout::place(const BorderProperty& border, QSizeF textSize, double scale, QSizeF viewSize,
                                   bool mirror) {
  const QPointF p0 = border.points.empty() ? QPointF() : border.points.front();
  const double th = textSize.height();
  const double width = (textSize.width() + 5 + 20) * scale;
  const double height = (std::max(th, 18.0) + 4) * scale;
  double x = mirror ? viewSize.width() - (p0.x() - 1 + width) : p0.x() - 1;
  double y = p0.y() - height;
  if (!(y > 0)) {
    y = p0.y() + border.height;
    if (y + height > viewSize.height()) {
      x += border.lineWidth;
      y = p0.y() + border.lineWidth;
    }
  }
  x -= std::max(0.0, x + width - viewSize.width());
  const bool oneLine = th <= 18;
  return {QRectF(x, y, width, height), oneLine ? 18.0 : th, oneLine ? 5.0 : 2.0, oneLine};
}
