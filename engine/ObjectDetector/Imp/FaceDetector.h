#pragma once

#include <future>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "ObjectDetector/Decoding/Bbox.h"
#include "ObjectDetector/Decoding/BoxFilter.h"
#include "ObjectDetector/DetectorImp.h"
#include "ObjectDetector/Imp/FaceModelSettings.h"

// Network face detector back-end: runs an ONNX face network through OpenCV dnn over the
// detect frame's BGR image (in overlapping tiles when the model's settings ask for them) and
// returns the suppressed faces in image pixels.
class FaceDetector : public DetectorImp {
 public:
  using Bbox = ketrel::decoding::Bbox;

  // Reads the model settings from the engine's model folder when Init runs.
  FaceDetector();
  explicit FaceDetector(FaceModelSettings settings);
  ~FaceDetector() override;
  FaceDetector(const FaceDetector&) = delete;
  FaceDetector& operator=(const FaceDetector&) = delete;

  bool Init(Ketrel_Detect_Model model, float threshold) override;
  bool Do(std::vector<rect>& out, cv::Mat image, bool is_360) override;
  void SetDetectRects(std::vector<rect>& rects) override;

  // One input-sized image: prepare, forward, post-process; the result is boxes().
  void inference(const cv::Mat& image);
  // Collects a finished asynchronous inference, or starts one on `image` when start is set.
  void async_infer(const cv::Mat& image, bool start);
  // The bare network call on the prepared input (benchmarks measure it beside Do).
  void forward();

  void gen_PriorBox();
  void in_blob_prepare(const cv::Mat& image);
  void out_blob_proc();
  void det_postProc();
  void argsort();
  void nms();
  static float clip(float v, float lo, float hi);

  const std::vector<Bbox>& boxes() const { return boxes_; }
  const FaceModelSettings& settings() const { return settings_; }
  // Network passes the last tiled detection ran (unchanged or empty parts cost none).
  int last_forwards() const { return last_forwards_; }
  // Fixed tiles the last detection's changes touched (all tiles on a detection that looked at
  // every one): what it would have run without windows placed over the changes.
  int last_tiles_touched() const { return last_tiles_touched_; }
  // A 16 x 16 block counts as changed when it differs by more than this mean level (of 255) in
  // some channel from the block as the network last looked at it: sensor noise averages out in
  // a block, a face moving into one does not, and a slow change adds up until it shows.
  static constexpr int kChangeBlock = 16;
  static constexpr double kUnchangedBlockLevel = 6.0;
  // Every kRefreshEvery-th detection still looks at every tile.
  static constexpr int kRefreshEvery = 30;
  int input_width() const { return W_; }
  int input_height() const { return H_; }

 private:
  bool LoadNetwork();
  bool PickOutputs(const std::vector<cv::Mat>& outputs);
  // Letterboxes `image` into the input image, top-left; returns image pixels per input pixel.
  float Letterbox(const cv::Mat& image);
  // Decodes the last outputs into threshold-passing candidates (input pixels).
  void DecodeOutputs(std::vector<Bbox>& candidates) const;
  bool DetectTiled(const cv::Mat& image, std::vector<Bbox>& faces);

  FaceModelSettings settings_;
  bool settings_loaded_ = false;
  bool ready_ = false;  // the network loaded and its outputs fit
  cv::dnn::Net net_;
  std::vector<std::string> output_names_;
  std::vector<cv::Mat> outputs_;

  std::vector<Bbox> boxes_;
  bool results_collected_ = false;
  ketrel::decoding::BoxLimits limits_;
  int W_ = 0;
  int H_ = 0;
  int prior_count_ = 0;
  std::vector<float> priors_;  // prior-box layout: 4 per prior
  // Output indices: prior-box (score, delta); BlazeFace (score, box) per anchor level.
  int score_output_ = -1;
  int delta_output_ = -1;
  std::vector<std::pair<int, int>> blaze_outputs_;
  std::vector<std::vector<float>> blaze_anchors_;

  std::vector<float> scores_;
  std::vector<int> order_;
  std::vector<Bbox> candidates_;
  cv::Mat input_image_;  // H x W, 8-bit BGR
  cv::Mat channel_image_;
  cv::Mat float_image_;
  cv::Mat blob_;
  std::future<void> pending_;

  // Each block as the network last looked at it, and the last tiled detection's faces (image
  // pixels).
  cv::Mat previous_image_;
  std::vector<Bbox> kept_faces_;
  cv::Mat changed_blocks_;
  int detections_since_refresh_ = 0;
  int last_forwards_ = 0;
  int last_tiles_touched_ = 0;
};
