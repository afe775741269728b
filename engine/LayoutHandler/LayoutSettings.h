#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "KetrelLayoutTypes.h"

// Border colour slots, one per rect type that has a colour.
enum class RectColorSlot : int { kNormal, kTracked, kSpeaking, kBanner, kFocus, kPip, kIgnore, kCount };

// Slot of a Ketrel_RectType, or -1 for a type without a colour.
int RectColorSlotOf(Ketrel_RectType type);

// Every user setting of the layout engine. The handler keeps the user-side copy, written by the
// setters under its mutex, and the frame's snapshot, which the display modes read.
struct LayoutSettings {
  Ketrel_DisplayMode display_mode = 0;
  Ketrel_FocusMode_Pattern focus_pattern = 1;
  bool beamforming = false;
  int voice_angle = INT_MAX;  // INT_MAX: no voice direction
  int angle_tolerance = 15;
  int highlight_limit_ms = 1000;
  int speaker_clear_ms = 1500;
  int group_threshold_first = 50;
  int group_threshold_second = 200;
  int stable_tolerance_min = 20;
  int stable_tolerance_max = 50;
  bool stable_roi = true;
  bool grid_animation = false;
  int grid_animation_speed = 30;
  float enlarge_scale_limit = 4.0f;
  bool always_transition = false;
  float min_src_height_scale = 1.0f;
  float update_weight = 0.2f;
  int transition_frames = 10;
  bool name_tag = false;
  int grid_maximum = 4;
  int compose_maximum = 8;
  bool grid_merge = true;
  Ketrel_Size pip_size = 1;
  unsigned focus_extend = 250;
  // As stored: mirrored at the time of the call, not yet reduced modulo the panorama width.
  int base_x_offset = 0;
  int src_y_offset = 0;
  rect banner_band{0, 0, 0, 0, -1};
  std::vector<int> pin_ids;
  std::vector<rect> obstacle_rects;
  bool has_focus_fixed_rect = false;
  rect focus_fixed_rect;
  bool has_pip_fixed_rect = false;
  rect pip_fixed_rect;
  int dragging_id = -1;
  int manual_id = -1;
  int hover_id = -1;
  bool subwindow_rect_display = true;
  unsigned rect_visible_mask = ~0u;
  unsigned icon_visible_mask = ~0u;
  int3 colors[static_cast<int>(RectColorSlot::kCount)] = {
      {149, 43, 21}, {91, 202, 197}, {169, 32, 188}, {255, 128, 128},
      {149, 43, 21}, {149, 43, 21},  {179, 136, 57}};
  bool show_scale = false;
  bool extra_tag = false;
  // Manual pan window; no interface setter reaches these.
  int manual_pan_width = 3840;
  int manual_pan_height = 2160;
  int manual_pan_center = 1920;
  int manual_pan_center_wrapped = 1920;

  const int3& Color(RectColorSlot slot) const { return colors[static_cast<int>(slot)]; }
};

// The frame's copy of the settings plus the values derived from them at snapshot time.
struct RenderConfig : LayoutSettings {
  int base_x = 0;  // base_x_offset modulo the panorama width, sign of the stored value
  int grid_cell_count = 1;
  float pip_factor = 0.2f;
  int seam_join_distance = 0;
};
