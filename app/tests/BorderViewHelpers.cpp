/*
 * Free functions that create a BorderView, upcast it and read its selected id.
 */
#include "BorderView.h"

BorderView* NewBorderView(QWidget* parent) { return new BorderView(CORVALLE_APP_RESOURCE_DIR, parent); }
QWidget* WidgetOf(BorderView* view) { return view; }
std::int64_t SelectedRectIdOf(const BorderView& view) { return view.selectedRectId(); }
