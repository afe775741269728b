#include "BorderView.h"
#include "Binding/BorderViewOverlay.h"

BorderView* NewBorderView(QWidget* parent) { return new BorderView(CORVALLE_APP_RESOURCE_DIR, parent); }
QWidget* WidgetOf(BorderView* view) { return view; }
std::int64_t SelectedRectIdOf(const BorderView& view) { return view.selectedRectId(); }
std::unique_ptr<main_window::BorderOverlay> OverlayOf(BorderView* view) {
  return std::make_unique<BorderViewOverlay>(*view);
}
