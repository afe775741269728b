/*
 * Turns picture files into pixel layouts for composition. Files are read into memory first and
 * decoded from there, and read or decode failures come back as an empty matrix. The two loaders
 * then fix channel order and depth, SplitAlpha peels off the alpha plane, and Rgb2NV12_useSSE
 * converts packed R,G,B to NV12.
 */
#include "LayoutHandler/LayoutImageCodec.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Far above any picture within the 1920 x 1080 limit; keeps a stray huge file out of memory.
constexpr std::streamoff kMaxFileBytes = 64 * 1024 * 1024;

// The length test also catches a failed tellg, which returns -1. A short read discards the buffer
// so that a truncated picture is not decoded.
std::vector<uchar> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  if (length <= 0 || length > kMaxFileBytes) return {};
  file.seekg(0, std::ios::beg);
  std::vector<uchar> bytes(static_cast<size_t>(length));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) return {};
  return bytes;
}

cv::Mat Decode(const std::string& path, int flags) {
  const std::vector<uchar> bytes = ReadWholeFile(path);
  if (bytes.empty()) return {};
  try {
    return cv::imdecode(bytes, flags);
  } catch (const std::exception&) {
    return {};
  }
}

// Rounded product of a and a 15-bit fraction: adding 16384, half of 32768, rounds before the
// shift.
int16_t MulHrs(int16_t a, int16_t b) {
  return static_cast<int16_t>((static_cast<int32_t>(a) * static_cast<int32_t>(b) + 16384) >> 15);
}

// The shift works on the unsigned view, so a negative sum would end up as 255; the offsets added
// by the caller keep its sums positive.
uint8_t SatAfterShift(int16_t sum, int shift) {
  const uint16_t shifted = static_cast<uint16_t>(static_cast<uint16_t>(sum) >> shift);
  return static_cast<uint8_t>(std::min<uint16_t>(shifted, 255));
}

}  // namespace

cv::Mat CreateCVMat_RGB_utf8path(const std::string& path) {
  cv::Mat bgr = Decode(path, cv::IMREAD_COLOR);
  if (bgr.empty() || bgr.type() != CV_8UC3) return {};
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  const int w = rgb.cols & ~1, h = rgb.rows & ~1;
  if (w <= 0 || h <= 0) return {};
  // The clone packs the rows. The cropped view alone would keep the stride of the uncropped
  // picture, which Rgb2NV12_useSSE cannot follow.
  return rgb(cv::Rect(0, 0, w, h)).clone();
}

cv::Mat CreateCVMat_RGBA_utf8path(const std::string& path) {
  cv::Mat decoded = Decode(path, cv::IMREAD_UNCHANGED);
  if (decoded.empty() || (decoded.channels() != 3 && decoded.channels() != 4)) return {};
  // Dividing by 257 maps the full 16-bit range onto 8 bits: 65535 becomes 255.
  if (decoded.depth() == CV_16U) decoded.convertTo(decoded, CV_8U, 1.0 / 257.0);
  if (decoded.depth() != CV_8U) return {};
  cv::Mat rgba;
  cv::cvtColor(decoded, rgba, decoded.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
  return rgba;
}

bool SplitAlpha(cv::Mat& image, uint8_t* alpha) {
  if (image.channels() < 4) return false;
  std::vector<cv::Mat> channels;
  cv::split(image, channels);
  if (alpha) {
    // The view wraps the caller's memory with matching size and type, so copyTo writes there
    // instead of allocating.
    cv::Mat alpha_view(image.rows, image.cols, CV_8UC1, alpha);
    channels[3].copyTo(alpha_view);
  }
  channels.resize(3);
  cv::merge(channels, image);
  return true;
}

void Rgb2NV12_useSSE(const uint8_t* rgb, int width, int height, uint8_t* nv12) {
  // The last 1 to 8 columns go to the floating-point loop: width 1920 gives 1912 fixed columns,
  // width 16 gives 8, and width 8 gives none.
  const int fixed_columns = width >= 9 ? ((width - 8) + 7) / 8 * 8 : 0;
  uint8_t* y_plane = nv12;
  uint8_t* uv_plane = nv12 + static_cast<size_t>(width) * height;
  for (int k = 0; k < height / 2; ++k) {
    const uint8_t* rows[2] = {rgb + static_cast<size_t>(2 * k) * width * 3,
                              rgb + static_cast<size_t>(2 * k + 1) * width * 3};
    uint8_t* y_rows[2] = {y_plane + static_cast<size_t>(2 * k) * width,
                          y_plane + static_cast<size_t>(2 * k + 1) * width};
    uint8_t* uv_row = uv_plane + static_cast<size_t>(k) * width;
    for (int j = 0; j < fixed_columns; ++j) {
      for (int r = 0; r < 2; ++r) {
        const uint8_t* p = rows[r] + 3 * j;
        // Values carry a scale of 64, and 1056 is 16.5 times 64: the studio offset plus a half for
        // rounding. White adds up to 4194 + 8225 + 1599 + 1056 = 15074, which shifts down to 235.
        const int16_t sum = static_cast<int16_t>(MulHrs(static_cast<int16_t>(p[0] * 64), 8421) +
                                                 MulHrs(static_cast<int16_t>(p[1] * 64), 16515) +
                                                 MulHrs(static_cast<int16_t>(p[2] * 64), 3211) + 1056);
        y_rows[r][j] = SatAfterShift(sum, 6);
      }
    }
    for (int j = 0; j < fixed_columns; j += 2) {
      // Each chroma pair uses the sum of a 2 x 2 block, at most 1020 per channel. The result
      // carries a scale of 8, hence the shift by 3 and the offset 1028, which is 128.5 times 8.
      int16_t sums[3] = {0, 0, 0};
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
          for (int ch = 0; ch < 3; ++ch) sums[ch] = static_cast<int16_t>(sums[ch] + rows[r][3 * (j + c) + ch]);
      const int16_t u = static_cast<int16_t>(MulHrs(sums[0], -9699) + MulHrs(sums[1], -19071) +
                                             MulHrs(sums[2], 28770) + 1028);
      const int16_t v = static_cast<int16_t>(MulHrs(sums[0], 28770) + MulHrs(sums[1], -24117) +
                                             MulHrs(sums[2], -4653) + 1028);
      uv_row[j] = SatAfterShift(u, 3);
      uv_row[j + 1] = SatAfterShift(v, 3);
    }
    for (int j = fixed_columns; j < width; ++j) {
      for (int r = 0; r < 2; ++r) {
        const uint8_t* p = rows[r] + 3 * j;
        const double R = p[0], G = p[1], B = p[2];
        y_rows[r][j] = static_cast<uint8_t>(static_cast<int>(((G * 0.504 + R * 0.257) + B * 0.098) + 16 + 0.5));
      }
      // Here chroma comes from the upper left pixel of the block alone, not from the four-pixel
      // sum.
      if (j % 2 == 0) {
        const uint8_t* p = rows[0] + 3 * j;
        const double R = p[0], G = p[1], B = p[2];
        uv_row[j] = static_cast<uint8_t>(static_cast<int>(((G * -0.291 + R * -0.148) + B * 0.439) + 128 + 0.5));
        uv_row[j + 1] = static_cast<uint8_t>(static_cast<int>(((G * -0.368 + R * 0.439) + B * -0.071) + 128 + 0.5));
      }
    }
  }
}
