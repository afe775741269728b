#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "KetrelTypes.h"

class IKETREL_LAYOUT;

// Lays out and composes the engine's 1280 x 720 output picture for every clip frame, and writes
// the composed frames as a video file and a few stills, so that a person can watch the layout.
class CompositionStage {
 public:
  static constexpr int kOutputWidth = 1280;
  static constexpr int kOutputHeight = 720;

  CompositionStage(bool is_360, int src_width, int src_height, double fps, std::string output_dir);
  ~CompositionStage();
  CompositionStage(const CompositionStage&) = delete;
  CompositionStage& operator=(const CompositionStage&) = delete;

  // False when the layout object or the video file could not be had.
  bool ok() const { return layout_ != nullptr && writer_.isOpened(); }
  // Lays out the frame's tracked and untracked rects and composes one NV12 frame of the source
  // size (a panorama when is_360); returns the milliseconds the engine took.
  double Compose(uint8_t* nv12, int frame_index, const std::vector<rect>& tracked = {},
                 const std::vector<rect>& untracked = {});
  // Where the video and the stills went.
  std::string Summary() const;

 private:
  int src_width_, src_height_;
  std::string output_dir_;
  std::string video_path_;
  std::vector<std::string> stills_;
  IKETREL_LAYOUT* layout_ = nullptr;
  std::vector<uint8_t> output_;
  cv::Mat bgr_;
  cv::VideoWriter writer_;
};
