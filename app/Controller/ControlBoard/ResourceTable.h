#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <optional>

// The application's named colours and images, in one table. Images are drawn in code, so the
// program carries no picture files of its own. A name the table does not know answers nothing
// (colour) or a null pixmap (image); callers decide what a missing entry means.
class ResourceTable {
 public:
  static std::optional<QColor> color(const QString& name);
  // A named colour, or `fallback` when the table has no such name.
  static QColor color(const QString& name, const QColor& fallback);
  static QPixmap image(const QString& name);
};
