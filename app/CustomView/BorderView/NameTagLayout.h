#pragma once

#include <cstdint>
#include <string>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "BorderProperty.h"

// Where a region's name tag goes and what it says; pure geometry, measured text in, rectangle out.
struct NameTagLayout {
  QRectF frame;        // the tag in view coordinates
  double labelHeight;  // the label bitmap's height before scaling: 18, or the text height when taller
  double labelInset;   // the label's vertical offset in the tag before scaling: 5, or 2 when taller
  bool centred;        // centred text (one short line) or left-aligned

  // The label text: on the hovered region "company\ntitle" ("Company", "Title" when empty),
  // otherwise the name ("Undefine" when empty).
  static std::string text(const BorderProperty& border, std::int64_t hoveringRectId);
  // "tag_name_style_tracking", "tag_name_style_speaking" or "tag_name_style_normal".
  static const char* styleImageName(BorderMode mode);
  // A tag is drawn when asked for, the region starts right of the view's left edge and has a name.
  static bool isShown(const BorderProperty& border);

  // `textSize` is the label's fitting size (tw, th). The tag is (tw + 25, max(th, 18) + 4) x scale;
  // it starts at P0.x - 1, or mirrored at viewWidth - (P0.x - 1 + tag width); it sits above the
  // region, else (when its top would not be below 0) under it, else (when that passes the view's
  // bottom) inside it, moved by the line width; last it is moved left by what passes the right edge.
  static NameTagLayout place(const BorderProperty& border, QSizeF textSize, double scale, QSizeF viewSize,
                             bool mirror);
};
