#pragma once

#include <opencv2/core.hpp>

// Pads `image` to sides that are multiples of 32 (zeros right and below); with `wrap`, puts the
// image twice side by side and keeps the left truncate(1.1 x width) columns, rounded up to 32.
cv::Mat validate_frame(const cv::Mat& image, bool wrap);

// Draws a detection of class 0 coloured by its confidence; other classes draw nothing.
void drawPred(int class_id, float confidence, float left, float top, float right, float bottom, cv::Mat& image);
