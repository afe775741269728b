#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;

namespace Corvalle_Uninstaller {

// The named colour "tintColor".
QColor TintColor();
// The delete-all checkbox's images, drawn at `size` points.
QPixmap CheckboxImage(bool ticked, int size = 18);
// The page title's and the version line's type.
void StyleTitleLabel(QLabel& label);
void StyleVersionLabel(QLabel& label);

}  // namespace Corvalle_Uninstaller
