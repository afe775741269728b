#pragma once

#include <string>

// People walking over the seam: a clip of walkers laid into the camera panorama so that they
// cross its seam, followed by both trackers (five people on the correlation tracker, one drawn
// region on the optical-flow tracker); prints the median time from Track to both publications.
void RunSeamPass(const std::string& clip_path, int max_frames, int width, int height);
