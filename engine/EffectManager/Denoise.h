#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Temporal noise reduction of an 8-bit plane (for example the luma plane of a YUV frame): each
// byte of the current plane is pulled toward the same byte of the previous plane unless the
// difference is large enough to be motion. Works in place on the current plane; one object is
// used by one thread at a time.
class Denoise {
 public:
  Denoise() = default;

  // Stores the plane size: height rows of width bytes. A width or height of 0 or less is
  // refused (ERROR line, false): the size becomes 0 x 0 and nothing is processed.
  bool Init(const int& width, const int& height);
  // Level 1 (weak) to 5 (strong) selects the ratio; any other level keeps the ratio it has.
  void UpdateRatio();
  // Sets the ratio from the level, then builds the table.
  void UpdateNRTable();

  // Table form: rebuilds the table when it is not built or the level changed, then moves each
  // byte by the table's correction toward the previous byte. False, nothing written, for a null
  // plane or no size.
  bool Do3DNRLookuptable_YUV(unsigned char* current, unsigned char* previous, const int& level);
  // Averaging form, 16 bytes at a time. The row length must be a multiple of 16 (ERROR line,
  // false, nothing written otherwise); the planes need no particular alignment.
  bool Do3DNR_YUV(unsigned char* current, unsigned char* previous, const int& level);
  // The averaging form for one byte: the plain path that the vector path matches.
  static uint8_t Average3DNR(uint8_t current, uint8_t previous, int level);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Level() const { return level_; }
  float Ratio() const { return ratio_; }
  bool TableBuilt() const { return table_built_; }
  // Entry d + 255 is the correction for the difference d = current - previous.
  const std::array<float, 511>& Table() const { return table_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::array<float, 511> table_{};
  int32_t level_ = 1;
  float ratio_ = 0.0f;
  bool table_built_ = false;
  // The table form's result for every (current, previous) pair, at current x 256 + previous,
  // derived from table_ whenever it is rebuilt: one read per byte instead of float work.
  std::vector<uint8_t> results_;
};
