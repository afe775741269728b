#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "ObjectDetector/Decoding/FaceNetworkShape.h"

// How one face network is fed and read. The engine ships a BlazeFace model; a user may point it
// at a model of the prior-box layout by placing a "face_detection.yml" in the model folder.
struct FaceModelSettings {
  using Layout = FaceNetworkLayout;
  using TensorOrder = ::TensorOrder;

  std::string model_file;  // absolute path of the ONNX file
  Layout layout = Layout::kBlazeFace;
  int input_width = 256;
  int input_height = 256;
  TensorOrder tensor_order = TensorOrder::kNHWC;
  bool rgb = true;                                   // channel order the network takes
  cv::Scalar mean{127.5, 127.5, 127.5};              // subtracted per channel, network order
  double scale = 1.0 / 127.5;                        // applied after the mean
  // Square tiles of the detected image, in its pixels; 0 runs one letterboxed pass. A settings
  // file must give 0 or at least kMinTileSize, an overlap of at most half a tile, and inputs of
  // at most kMaxInputSide.
  static constexpr int kMinTileSize = 32;
  static constexpr int kMaxInputSide = 4096;
  int tile_size = 0;
  int tile_overlap = 0;
  // Threads the network runs on (OpenCV's pool, which is process-wide). One: a forward on four
  // threads costs twice the CPU of a forward on one, and detection runs beside the frames.
  static constexpr int kMaxThreads = 64;
  int threads = 1;
  // Faces whose pixels did not change since the network last looked keep their boxes without a
  // network pass; only the changes are looked at again (every thirtieth detection still looks
  // at every tile).
  bool reuse_unchanged_tiles = true;
  // Tiled detection keeps no face larger than the tile overlap (the largest it holds whole).
  bool limit_face_to_overlap = true;
  // BlazeFace boxes whose key points do not make an upright face (mouth below the eyes, near
  // straight below them) are no faces; the prior-box layout has no key points to ask.
  bool require_upright_face = true;

  // Name of the optional settings file inside the model folder.
  static constexpr const char* kSettingsFileName = "face_detection.yml";
  // The shipped model, relative to the model folder.
  static constexpr const char* kDefaultModel = "blazeface/face_detection_back_256x256_barracuda.onnx";

  // The shipped BlazeFace model in `folder`, tiled for small faces in a wide panorama.
  static FaceModelSettings BlazeFaceDefaults(const std::string& folder);
  // The prior-box layout's defaults: 8-bit BGR values as they are, NCHW.
  static FaceModelSettings PriorBoxDefaults(const std::string& model_file, int width, int height);
  // Reads `folder`/face_detection.yml when it exists, else the BlazeFace defaults. On a
  // malformed file returns nothing and says why in `error`.
  static std::optional<FaceModelSettings> FromFolder(const std::string& folder, std::string& error);
};
