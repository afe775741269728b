#include "FaceNetworkSettings.h"

FaceNetworkSettings FaceNetworkSettings::PriorBox(const std::string& model_file) {
  FaceNetworkSettings s;
  s.model_file = model_file;
  return s;
}

FaceNetworkSettings FaceNetworkSettings::BlazeFace(const std::string& model_file) {
  FaceNetworkSettings s;
  s.model_file = model_file;
  s.layout = Layout::kBlazeFace;
  s.input_width = 256;
  s.input_height = 256;
  s.tensor_order = TensorOrder::kNHWC;
  s.rgb = true;
  s.mean[0] = s.mean[1] = s.mean[2] = 127.5f;
  s.scale = 1.0f / 127.5f;
  s.scores = Scores::kRaw;
  // Faces of a seated room are 14-60 px in the working image; 192-px tiles enlarge them by a
  // third for the 256-px input, and 64 px of overlap hold any face up to that size whole.
  s.tile_size = 192;
  s.tile_overlap = 64;
  return s;
}
