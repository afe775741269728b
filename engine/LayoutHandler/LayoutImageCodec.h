#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

// Decoding and conversion of the images the layout engine composes with.

// 8-bit R,G,B image with even width and height (the last odd column and row dropped); empty
// when the file cannot be read or decoded.
cv::Mat CreateCVMat_RGB_utf8path(const std::string& path);
// 8-bit R,G,B,A image (alpha 255 added to a picture without one); empty when the file cannot be
// read or does not decode to 3 or 4 channels.
cv::Mat CreateCVMat_RGBA_utf8path(const std::string& path);
// Moves channel 3 of a 4-channel image into `alpha` (rows x cols bytes, may be null) and leaves
// the image as R,G,B. False, image untouched, when it has fewer than 4 channels.
bool SplitAlpha(cv::Mat& image, uint8_t* alpha);
// Packed R,G,B rows (width x 3 bytes, no padding; even width and height) to studio-range
// BT.601 NV12. Columns in groups of 8 use 16-bit fixed point, the rest floating point.
void Rgb2NV12_useSSE(const uint8_t* rgb, int width, int height, uint8_t* nv12);
