#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "DetectorRect.h"
#include "FaceNetworkSettings.h"
#include "FaceOutputDecoder.h"
#include "video/Nv12View.h"

// The face detector's model request on OpenCV dnn: loads the ONNX model, turns an NV12 frame
// into the network input by hand, runs it, picks the outputs by shape and decodes them into
// faces in the engine detector's working frame. Not thread-safe: one request at a time.
class FaceNetwork {
 public:
  explicit FaceNetwork(FaceNetworkSettings settings);
  virtual ~FaceNetwork() = default;
  FaceNetwork(const FaceNetwork&) = delete;
  FaceNetwork& operator=(const FaceNetwork&) = delete;

  // Loads the model and checks, with one pass over a blank input, that its outputs fit the
  // layout. False with the reason in `error`; the network then refuses every request.
  virtual bool Load(std::string& error);
  virtual bool loaded() const { return loaded_; }
  // Whether the scores pass through a softmax (decided at load for Scores::kAuto).
  bool raw_scores() const { return raw_scores_; }
  const FaceNetworkSettings& settings() const { return settings_; }

  // One request on a frame; false with the reason in `error` (and no faces) when the network
  // is not loaded, the frame is unusable or the forward pass fails.
  virtual bool Run(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces, std::string& error);

  // Names and outputs of the last forward pass.
  const std::vector<std::string>& output_names() const { return output_names_; }
  const std::vector<cv::Mat>& outputs() const { return outputs_; }

 private:
  bool PickOutputs(std::string& error);
  void Forward(const cv::Mat& bgr_input);
  void FillBlob(const cv::Mat& bgr_input);
  void LetterboxCentred(const Nv12View& frame);
  void WorkingImage(const Nv12View& frame, bool is_360);
  void LetterboxTile(const cv::Mat& tile);
  bool RunPriorBox(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces, std::string& error);
  bool RunTiles(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces);

  FaceNetworkSettings settings_;
  FaceOutputDecoder decoder_;
  cv::dnn::Net net_;
  bool loaded_ = false;
  bool raw_scores_ = false;
  int prior_count_ = 0;
  std::vector<std::string> output_names_;
  std::vector<cv::Mat> outputs_;
  int score_output_ = -1;
  int offset_output_ = -1;
  std::vector<std::pair<int, int>> anchor_outputs_;  // (scores, boxes) per anchor level
  std::vector<std::vector<float>> anchors_;

  // Working buffers, reused between requests.
  cv::Mat input_image_;  // input-sized 8-bit BGR
  cv::Mat blob_;
  cv::Mat scaled_y_;
  cv::Mat scaled_uv_;
  cv::Mat bgr_;
  cv::Mat working_;
  cv::Mat tile_scaled_;
  std::vector<float> probabilities_;
  std::vector<ketrel::decoding::Bbox> candidates_;
  cv::Rect letterbox_area_;
};
