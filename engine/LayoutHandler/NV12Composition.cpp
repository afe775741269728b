// Composition of the display-view and edit-view pictures from the frame's working pair lists.

#include "LayoutHandler/BufferLayoutHandler.h"

namespace {

// Views borrow raw pointers and own nothing, so they go stale once the image is reset or reloaded.
// An image that is not loaded gives a null nv12 pointer.
NV12Icon View(const LayoutImage& image) { return {image.nv12.get(), image.alpha.get(), image.size}; }
TextCanvas View(const LayoutPlane& plane) { return {plane.data.get(), plane.size}; }

}  // namespace

// DrawLayout calls this with frame_mutex_ held before each draw, so the borrowed pointers and the
// settings copied into the drawer match the current images and frame.
void BufferLayoutHandler::PrepareDrawing() {
  const PanoramaGeometry& g = frame_.geometry;
  const RenderConfig& config = frame_.config;
  OverlayImages& o = overlay_images_;
  const Images& i = images_;
  o.voice_indicator = View(i.voice_indicator);
  o.display_pin = View(i.display_pin);
  o.edit_pin = View(i.edit_pin);
  o.ignore = View(i.ignore);
  o.anchor_point = View(i.anchor_point);
  o.banner_drag = View(i.banner_drag);
  o.banner_drag_mirrored = View(i.banner_drag_mirrored);
  for (int kind = 0; kind < 3; ++kind) {
    o.display_tag[kind] = View(i.name_tag_backgrounds[kind][kTagDisplay]);
    o.edit_tag[kind] = View(i.name_tag_backgrounds[kind][kTagEdit]);
    o.display_tag_tall[kind] = View(i.name_tag_backgrounds[kind][kTagTallDisplay]);
    o.edit_tag_tall[kind] = View(i.name_tag_backgrounds[kind][kTagTallEdit]);
  }
  o.display_canvas = View(i.display_text_canvas);
  o.edit_canvas = View(i.edit_text_canvas);

  LayoutDrawSettings settings;
  settings.is_360 = g.is_360;
  settings.output_scale = g.output_scale;
  settings.edit_scale = g.edit_scale;
  settings.vertical_output_factor = g.vertical_output_factor;
  settings.show_scale_factor = config.show_scale;
  settings.hover_id = config.hover_id;
  settings.extra_tag = config.extra_tag;
  drawer_.SetSettings(settings);
}

// The lock stays held through the drawer call because pairs points into the frame's working lists.
// The edit view has no logo list, so type 2 there, like any other unmatched combination, draws
// nothing.
void BufferLayoutHandler::DrawLayout(ViewType view, Ketrel_ROIPairType type) {
  std::lock_guard frame_lock(frame_mutex_);
  const std::vector<roi_pair>* pairs = nullptr;
  if (view == kDisplayView) {
    if (type == 1) pairs = &frame_.working.display_image;
    if (type == 2) pairs = &frame_.working.display_logo;
    if (type == 3) pairs = &frame_.working.display_border;
  } else if (view == kEditView) {
    if (type == 1) pairs = &frame_.working.edit_image;
    if (type == 3) pairs = &frame_.working.edit_border;
  }
  if (pairs == nullptr) return;
  PrepareDrawing();
  drawer_.DrawLayout(view, type, *pairs, {frame_.main_set, frame_.logo_set, edit_set_});
}

// The view is recognised by the address of the list, not its contents, so a copy of an edit list
// counts as display view. The other overload takes the lock and picks the list again from view and
// type.
void BufferLayoutHandler::DrawLayout(const std::vector<roi_pair>& pairs, Ketrel_ROIPairType type) {
  const bool edit = &pairs == &frame_.working.edit_image || &pairs == &frame_.working.edit_border;
  DrawLayout(edit ? kEditView : kDisplayView, type);
}
