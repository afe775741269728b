#pragma once

#include <QPixmap>
#include <QString>

// The control boards' images by name: the resource table's, else the mode buttons'
// ("icon_<mode>_focus" / "_normal"), the face-scan frames ("icon_facescan0001" to "0024") and
// "icon_facescan_default", drawn in code. Any other name gives a null pixmap.
namespace BoardImages {
QPixmap image(const QString& name);
}
