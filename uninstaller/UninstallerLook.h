#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;
class QWidget;

namespace Corvalle_Uninstaller {

class CustomButton;

// The named colour "tintColor".
QColor TintColor();
// The delete-all checkbox's images, drawn at `size` points.
QPixmap CheckboxImage(bool ticked, int size = 18);
// The page title's and the version line's type.
void StyleTitleLabel(QLabel& label);
void StyleVersionLabel(QLabel& label);
// A page's action button, owned by `parent`: 140 x 34 points (its pointer area too), corner
// radius 6, a one-point border, title and hover in the tint colour.
CustomButton* MakePageButton(QWidget* parent);

}  // namespace Corvalle_Uninstaller
