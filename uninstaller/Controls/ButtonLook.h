#pragma once

#include <QColor>
#include <QPixmap>
#include <optional>

// The colours and images a styled button draws its looks from, with their values at creation.
// Shared by the uninstaller's button and the control board's.
struct ButtonPalette {
  QColor borderColor = QColor(Qt::lightGray);       // border when not selected
  QColor textColor = QColor(Qt::gray);              // title when not selected
  QColor hoverColor = QColor(Qt::transparent);      // background and border under the pointer
  QColor hoverTextColor = QColor(Qt::white);        // title under the pointer
  QColor activeBorderColor = QColor(Qt::white);     // border when selected
  QColor activeTextColor = QColor(Qt::gray);        // title when selected
  QPixmap unselectedImage;                          // empty image
  QPixmap selectedImage;                            // empty image
  std::optional<QPixmap> hoverImage;                // under the pointer, when set
};

// One look: what applying it sets. An empty optional leaves that part as the button shows it.
struct ButtonLook {
  QColor border;
  QColor title;
  std::optional<QPixmap> image;
  std::optional<QColor> background;
  std::optional<qreal> opacity;
};

// The uninstaller's named colour of a disabled button's border and title.
QColor VeryLightPinkColor();

// Selected: the active border and title with the selected image; else the normal ones.
ButtonLook SelectionLook(const ButtonPalette& palette, bool selected);
// The hover background, border and title, and the hover image when one is set.
ButtonLook HoverLook(const ButtonPalette& palette);
// Opacity 1.0 with the colours `is_selected` picks, or 0.3 with `disabled` as border and title;
// never the image. Each program names its own disabled colour.
ButtonLook EnabledLook(const ButtonPalette& palette, bool enabled, bool is_selected, const QColor& disabled);
