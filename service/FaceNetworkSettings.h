#pragma once

#include <string>

#include "ObjectDetector/Decoding/FaceNetworkShape.h"

// How the face detector's network is fed and read.
struct FaceNetworkSettings {
  // Prior-box layout: one centred letterbox of the frame into 1920 x 1920, outputs (1, N, 4)
  // offsets and (1, N, 2) scores. Anchor-grid layout: the shipped 256 x 256 model with 896
  // anchors, run over tiles of the working image.
  using Layout = FaceNetworkLayout;
  using TensorOrder = ::TensorOrder;
  // Whether the (background, face) scores are probabilities or raw values for a softmax;
  // kAuto decides once at load from an answer to a blank input.
  enum class Scores { kAuto, kProbabilities, kRaw };

  std::string model_file;
  Layout layout = Layout::kPriorBox;
  int input_width = 1920;
  int input_height = 1920;
  TensorOrder tensor_order = TensorOrder::kNCHW;
  bool rgb = false;  // channel order the network takes
  float mean[3] = {0.0f, 0.0f, 0.0f};  // subtracted per channel, network order
  float scale = 1.0f;                  // applied after the mean
  Scores scores = Scores::kAuto;
  // Square tiles of the working image, in its pixels (anchor-grid layout only).
  int tile_size = 0;
  int tile_overlap = 0;
  // Anchor-grid layout: keep only faces whose key points stand upright (the engine's rule; the
  // network's answers on round and shiny things break it).
  bool require_upright_face = true;

  // The service's own model resource: "FaceDetector.onnx", prior-box layout, 8-bit BGR.
  static FaceNetworkSettings PriorBox(const std::string& model_file);
  // The shipped anchor-grid model: RGB in [-1, 1], NHWC, tiles of 192 with 64 overlap.
  static FaceNetworkSettings BlazeFace(const std::string& model_file);
};
