#pragma once

#include <array>
#include <cstddef>

// Parameter records of one layout pass, laid out as a GPU kernel would read them (offsets and
// strides are fixed by static_assert), so they can be handed to one unchanged. Value-initialise
// them ({}) so padding is zero.

struct FilterProperty {
  float ratio = 0.0f;
  float mode = 0.0f;
  bool enable = false;
  bool operator==(const FilterProperty&) const = default;
};

// The virtual pinhole camera of a projected region (see RegionProjection).
struct alignas(16) Project {
  float projectType = 0.0f;  // 0 equirectangular, 1 cylinder, 2 panini, 3 normal
  bool activate = false;
  float angle = 0.0f;
  float projection_hfov_max = 0.0f;
  float max_height_range = 0.0f;
  float offset_height = 0.0f;
  float camera_hfov = 0.0f;
  float camera_vfov = 0.0f;
  float roi_hfov = 0.0f;
  float roi_vfov = 0.0f;
  float roi_r = 0.0f;
  float upper_y = 0.0f;
  float bottom_y = 0.0f;
  // Three columns of (x, y, z, unused).
  alignas(16) std::array<std::array<float, 4>, 3> matrix{};

  static Project ZeroWithIdentity() {
    Project p{};
    p.matrix[0][0] = 1.0f;
    p.matrix[1][1] = 1.0f;
    p.matrix[2][2] = 1.0f;
    return p;
  }
  bool operator==(const Project&) const = default;
};

struct alignas(16) RoiProperty {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool isThumbnail = false;
  bool edge_top = false;
  bool edge_bottom = false;
  bool edge_left = false;
  bool edge_right = false;
  bool has_tag = false;
  float tag_width = 0.0f;
  float tag_height = 0.0f;
  Project project{};
  FilterProperty effect{};

  // All zero but the tag size 300 x 35, the identity matrix and filter ratio 1.
  static RoiProperty Blank() {
    RoiProperty r{};
    r.tag_width = 300.0f;
    r.tag_height = 35.0f;
    r.project = Project::ZeroWithIdentity();
    r.effect.ratio = 1.0f;
    return r;
  }
  bool operator==(const RoiProperty&) const = default;
};

struct alignas(16) LayoutProperty {
  float src_width = 0.0f;
  float src_height = 0.0f;
  float dst_width = 0.0f;
  float dst_height = 0.0f;
  float thumbnail_width = 0.0f;
  float thumbnail_height = 0.0f;
  float border_width = 3.0f;
  alignas(16) std::array<float, 4> border_rgb{};  // r, g, b in 0..1, fourth lane 0
  bool activate_filter = false;
};

inline constexpr int kLayoutEntries = 20;

static_assert(offsetof(Project, activate) == 4 && offsetof(Project, angle) == 8);
static_assert(offsetof(Project, bottom_y) == 48 && offsetof(Project, matrix) == 64 && sizeof(Project) == 112);
static_assert(offsetof(RoiProperty, isThumbnail) == 16 && offsetof(RoiProperty, has_tag) == 21);
static_assert(offsetof(RoiProperty, tag_width) == 24 && offsetof(RoiProperty, project) == 32);
static_assert(offsetof(RoiProperty, effect) == 144 && sizeof(RoiProperty) == 160);
static_assert(offsetof(LayoutProperty, border_width) == 24 && offsetof(LayoutProperty, border_rgb) == 32);
static_assert(offsetof(LayoutProperty, activate_filter) == 48 && sizeof(LayoutProperty) == 64);
