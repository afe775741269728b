#pragma once

#include <opencv2/core.hpp>

// Gray frames of a textured patch moving over a quiet textured background, laid out like the
// pool's gray plane: 1920 columns, and for a panorama of width `panorama_width` the first
// (1920 - panorama_width) columns repeated at the right end.
class MovingPatch {
 public:
  MovingPatch(int rows, int panorama_width, bool is_360, cv::Size patch = {80, 80});

  // The frame with the patch's top-left corner at `at`; on a panorama the patch wraps at the seam.
  cv::Mat Frame(cv::Point2f at) const;
  // The same frame in three channels, for the BGR paths.
  cv::Mat FrameBgr(cv::Point2f at) const;

  cv::Size patch_size() const { return patch_.size(); }

 private:
  int rows_;
  int panorama_width_;
  bool is_360_;
  cv::Mat background_;
  cv::Mat patch_;
};
