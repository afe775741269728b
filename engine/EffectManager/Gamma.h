#pragma once

#include <cstdint>
#include <vector>

// Gamma correction of 8-bit interleaved three-channel images through a 256-entry table. Every
// byte of a pixel goes through the same table, so the channel order does not matter. Works in
// place on the caller's buffer; one object is used by one thread at a time.
class Gamma {
 public:
  Gamma() = default;

  // Stores the image size and builds the table for the current power. A width or height of 0
  // or less is refused (ERROR line, false): the size becomes 0 x 0 and nothing is processed.
  bool Init(const int& width, const int& height);
  // table[i] = round-half-even(powf(i / 255, power) * 255), held to 0-255 (a NaN entry gives 0).
  void UpdateGammaTable();
  // Rebuilds the table when the power changed (or either power is NaN), then maps the
  // width x height x 3 bytes. False, image untouched, for a null image or no size.
  bool Apply_RGB(unsigned char* const& image, const float& power);
  // Maps the width x height x 3 bytes through the table as it is.
  bool CorrectGamma(unsigned char* const& image);

  float Power() const { return power_; }
  // Empty until the first Init or UpdateGammaTable.
  const std::vector<uint8_t>& Table() const { return table_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  float power_ = 0.0f;
  std::vector<uint8_t> table_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
