#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace Corvalle_Uninstaller {

class BundleInfo;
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
// A page's version line, owned by `parent`, reading "Version" until ShowVersion names one.
QLabel* MakeVersionLabel(QWidget* parent);
void ShowVersion(QLabel& versionLabel, const BundleInfo& bundle);
// A page's column on `page`: the page margins, room above the title, then the title.
QVBoxLayout* MakePageColumn(QWidget* page, QLabel* title);

}  // namespace Corvalle_Uninstaller
