#include "LayoutHandler/LayoutDrawer.h"

void LayoutDrawer::SetSettings(const LayoutDrawSettings& settings) {
  settings_ = settings;
  overlay_.SetSettings(settings);
}

void LayoutDrawer::DrawLayout(LayoutViewType view, Ketrel_ROIPairType type, const std::vector<roi_pair>& pairs,
                              const RenderSets& sets) {
  render_set* set = nullptr;
  if (view == kDisplayView && (type == 1 || type == 3)) set = &sets.main;
  if (view == kDisplayView && type == 2) set = &sets.logo;
  if (view == kEditView && (type == 1 || type == 3)) set = &sets.edit;
  if (set == nullptr) return;

  set->rois = pairs;
  if (type != 3) composer_.DrawRenderSet(*set, settings_.show_scale_factor);
  if (view == kDisplayView && type != 2) overlay_.DrawRenderSetBordersDisplayView(*set, type);
  if (view == kEditView && type == 3) overlay_.DrawRenderSetBordersEditView(*set, type);
  set->rois.clear();
}
