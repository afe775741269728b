#pragma once

// What the drawing passes read from the handler's geometry and the frame's settings snapshot.
struct LayoutDrawSettings {
  bool is_360 = false;
  float output_scale = 0.5f;            // output width / panorama width
  float edit_scale = 0.5f;              // edit width / panorama width
  float vertical_output_factor = 1.0f;  // output height / 720
  bool show_scale_factor = false;
  int hover_id = -1;  // -1: nothing hovered
  bool extra_tag = false;
};
