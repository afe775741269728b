/*
 * Runs the layout engine on NV12 frames, times it, and records each composed picture in a Motion
 * JPEG video with a few PNG stills. The constructor opens the video first and then creates the
 * layout object; if either fails, ok() is false. Compose uses the layout object without a null
 * check, so ok() must be tested before the first call.
 */
#include "CompositionStage.h"

#include <chrono>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "IKetrel_inst.h"

namespace {

constexpr int kStillInterval = 200;  // frames between stills
constexpr int kMaxStills = 4;

}  // namespace

CompositionStage::CompositionStage(bool is_360, int src_width, int src_height, double fps, std::string output_dir)
    : src_width_(src_width), src_height_(src_height), output_dir_(std::move(output_dir)),
      output_(static_cast<size_t>(kOutputWidth) * kOutputHeight * 3 / 2) {
  std::error_code error;
  // The error_code overload does not throw; a directory that cannot be made shows up later as a
  // writer that did not open.
  std::filesystem::create_directories(output_dir_, error);
  video_path_ = (std::filesystem::path(output_dir_) / "composed.avi").string();
  writer_.open(video_path_, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps > 0 ? fps : 10.0,
               cv::Size(kOutputWidth, kOutputHeight));
  if (!CreateIKetrelLayoutObject(&layout_)) layout_ = nullptr;
  if (layout_ == nullptr) return;
  layout_->Initialize(is_360, src_width_, src_height_, kOutputWidth, kOutputHeight, kOutputWidth, kOutputHeight / 2,
                      false);
  layout_->SetDisplayMode(0);
}

CompositionStage::~CompositionStage() {
  if (layout_ != nullptr) ReleaseIKetrelLayoutObject(layout_);
}

double CompositionStage::Compose(uint8_t* nv12, int frame_index, const std::vector<rect>& tracked,
                                 const std::vector<rect>& untracked) {
  const auto start = std::chrono::steady_clock::now();
  layout_->SetRects(tracked.data(), static_cast<int>(tracked.size()), untracked.data(),
                    static_cast<int>(untracked.size()));
  layout_->DoBufferLayout(nv12, output_.data());
  // The time is taken before colour conversion and file writing, so only SetRects and
  // DoBufferLayout are measured.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  // Wraps the output buffer without copying: 720 rows of luma followed by 360 rows of interleaved
  // chroma, 1080 in all.
  const cv::Mat composed(kOutputHeight * 3 / 2, kOutputWidth, CV_8UC1, output_.data());
  cv::cvtColor(composed, bgr_, cv::COLOR_YUV2BGR_NV12);
  writer_.write(bgr_);
  // Stills come from frames 0, 200, 400 and 600 when every write succeeds; a failed write is not
  // counted, so a later multiple of 200 can take its place.
  if (frame_index % kStillInterval == 0 && static_cast<int>(stills_.size()) < kMaxStills) {
    const std::string path =
        (std::filesystem::path(output_dir_) / ("composed_" + std::to_string(frame_index) + ".png")).string();
    if (cv::imwrite(path, bgr_)) stills_.push_back(path);
  }
  return ms;
}

std::string CompositionStage::Summary() const {
  std::string text = "composed output: " + video_path_;
  for (const std::string& still : stills_) text += "\n  still: " + still;
  return text;
}
