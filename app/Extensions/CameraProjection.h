#pragma once

#include <cstdint>

// The camera's capture format and projection as it reports them over USB (angles in whole
// degrees), and the vertical field-of-view choice: shared by camera control, the camera manager,
// the windows and rendering.

// The camera's current capture format as its resolution control reports it.
struct CameraFormat {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t hfov = 0;
  std::uint16_t vfov = 0;
  bool enableVFov = false;  // the camera can widen its vertical field of view
  bool operator==(const CameraFormat&) const = default;
};

enum class ProjectionType : int { eqt = 0, cylinder = 1, panini = 2, normal = 3 };

enum class VerticalFovMode : int { top = 0, mid = 1, down = 2 };

struct Projection {
  ProjectionType type = ProjectionType::eqt;
  int max_hfov = 0;
  int max_vfov = 0;
  int hfov = 0;
  int vfov = 0;
  int width = 0;
  int height = 0;
};
