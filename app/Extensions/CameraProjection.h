#pragma once

// The camera's projection as it reports it over USB (angles in whole degrees), and the
// vertical field-of-view choice: shared by camera control, the camera manager and rendering.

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
