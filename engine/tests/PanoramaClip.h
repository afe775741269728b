#pragma once

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

// Lays the frames of a clip into a 360-degree panorama so that what walks in the clip crosses
// the seam: the clip is scaled to the panorama's height and the clip column `seam_column` lands
// on panorama column 0, so the clip's left part ends the panorama and its right part starts it.
// The columns the clip does not cover stay mid-gray.
class PanoramaClip {
 public:
  PanoramaClip(const std::string& path, cv::Size panorama, double seam_column);

  bool IsOpen() const { return capture_.isOpened(); }
  // The next panorama frame (BGR); false at the end of the clip.
  bool Next(cv::Mat& panorama);
  // Index of the clip frame that the last Next returned (0 for the first).
  int frame_index() const { return frame_index_; }

  // Clip pixels to panorama pixels; x is wrapped into [0, panorama width).
  cv::Point2f ToPanorama(cv::Point2f clip_point) const;
  cv::Rect2f ToPanorama(const cv::Rect2f& clip_rect) const;
  double scale() const { return scale_; }
  cv::Size size() const { return panorama_; }

  // The fixture clip of people walking.
  static std::string FixturePath();

 private:
  cv::VideoCapture capture_;
  cv::Size panorama_;
  double seam_column_;
  double scale_ = 1.0;
  int frame_index_ = -1;
  cv::Mat clip_frame_;
  cv::Mat scaled_;
};
