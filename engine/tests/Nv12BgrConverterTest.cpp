// The one-pass detection frame: equal to the scaler's planes through OpenCV's NV12 to BGR
// conversion, seam strip included, for the camera's sizes, row splits, and refused jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "Nv12Fixture.h"
#include "Utilities/NV12Scaler.h"
#include "Utilities/Nv12BgrConverter.h"

namespace {

// The first frame of the sample panorama clip, as the camera would hand it in.
const cv::Mat& SamplePanorama() {
  static const cv::Mat frame = [] {
    cv::VideoCapture clip(std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi");
    cv::Mat bgr;
    if (clip.isOpened()) clip.read(bgr);
    return bgr;
  }();
  return frame;
}

Nv12Image PanoramaAt(int width, int height) {
  cv::Mat bgr;
  cv::resize(SamplePanorama(), bgr, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  return Nv12FromBgr(bgr);
}

struct Planes {
  cv::Mat bgr, gray;  // plane width x working rows
};

// The frame as it was made before: both planes scaled whole, OpenCV's conversion, then each row's
// start repeated out to the plane width.
Planes Reference(Nv12Image& src, int ww, int wh, int plane) {
  std::vector<uint8_t> scaled(size_t(ww) * wh * 3 / 2);
  if (ww == src.width && wh == src.height) {
    scaled = src.data;
  } else {
    NV12Scaler scaler;
    EXPECT_TRUE(scaler.allocate(src.height, ww, wh));
    EXPECT_TRUE(scaler.bilinear_y(src.y(), src.width, src.height, src.width, scaled.data(), ww, wh, ww));
    EXPECT_TRUE(scaler.bilinear_uv(src.uv(), src.width, src.height, src.width, scaled.data() + ww * wh, ww, wh, ww));
  }
  Planes p;
  cv::cvtColor(cv::Mat(wh * 3 / 2, ww, CV_8UC1, scaled.data()), p.bgr, cv::COLOR_YUV2BGR_NV12);
  p.gray = cv::Mat(wh, ww, CV_8UC1, scaled.data()).clone();
  while (p.bgr.cols < plane) {
    const cv::Rect strip(0, 0, std::min(ww, plane - p.bgr.cols), wh);
    cv::hconcat(p.bgr, p.bgr(strip).clone(), p.bgr);
    cv::hconcat(p.gray, p.gray(strip).clone(), p.gray);
  }
  return p;
}

// Destination planes with a guard value, a margin right of the plane width and rows below.
struct Target {
  static constexpr uint8_t kGuard = 0xA5;
  int plane, rows, bgr_pitch, gray_pitch;
  std::vector<uint8_t> bgr, gray;
  Target(int plane_width, int working_rows)
      : plane(plane_width), rows(working_rows + 4), bgr_pitch(3 * plane_width + 48), gray_pitch(plane_width + 16),
        bgr(size_t(bgr_pitch) * rows, kGuard), gray(size_t(gray_pitch) * rows, kGuard) {}
  cv::Mat Bgr(int first, int end) { return cv::Mat(rows, plane, CV_8UC3, bgr.data(), bgr_pitch).rowRange(first, end); }
  cv::Mat Gray(int first, int end) { return cv::Mat(rows, plane, CV_8UC1, gray.data(), gray_pitch).rowRange(first, end); }
  // Bytes outside rows [first, end) x plane width that no longer hold the guard.
  size_t TouchedOutside(int first, int end) const {
    size_t touched = 0;
    auto scan = [&](const std::vector<uint8_t>& v, int pitch, int row_bytes) {
      for (size_t i = 0; i < v.size(); ++i) {
        const int r = int(i / pitch), x = int(i % pitch);
        if ((r < first || r >= end || x >= row_bytes) && v[i] != kGuard) ++touched;
      }
    };
    scan(bgr, bgr_pitch, 3 * plane);
    scan(gray, gray_pitch, plane);
    return touched;
  }
};

double MaxDiff(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

struct Job {
  int src_w, src_h, ww, wh, plane;
};

std::ostream& operator<<(std::ostream& os, const Job& j) {
  return os << j.src_w << "x" << j.src_h << "_to_" << j.ww << "x" << j.wh << "_plane_" << j.plane;
}

class CameraJobs : public ::testing::TestWithParam<Job> {};

// The whole frame in one call, and block by block.
TEST_P(CameraJobs, EqualTheScaledPlanesThroughOpenCvsConversion) {
  const Job j = GetParam();
  ASSERT_FALSE(SamplePanorama().empty()) << "build corvalle_sample for the sample panorama";
  Nv12Image src = PanoramaAt(j.src_w, j.src_h);
  const Planes expected = Reference(src, j.ww, j.wh, j.plane);

  Nv12BgrConverter whole;
  ASSERT_TRUE(whole.Prepare(j.src_w, j.src_h, j.ww, j.wh, j.plane));
  Target one(j.plane, j.wh);
  ASSERT_TRUE(whole.Convert(src.data.data(), one.bgr.data(), one.bgr_pitch, one.gray.data(), one.gray_pitch, 0, j.wh));
  EXPECT_EQ(MaxDiff(one.Bgr(0, j.wh), expected.bgr), 0.0);
  EXPECT_EQ(MaxDiff(one.Gray(0, j.wh), expected.gray), 0.0);
  EXPECT_EQ(one.TouchedOutside(0, j.wh), 0u);

  // Blocks from the bottom up, alternating between two converters, as two threads may take them.
  Nv12BgrConverter converters[2];
  for (Nv12BgrConverter& c : converters) ASSERT_TRUE(c.Prepare(j.src_w, j.src_h, j.ww, j.wh, j.plane));
  Target blocks(j.plane, j.wh);
  constexpr int kBlock = Nv12BgrConverter::kBlockRows;
  int k = 0;
  for (int row = (j.wh - 1) / kBlock * kBlock; row >= 0; row -= kBlock, ++k) {
    const int end = std::min(row + kBlock, j.wh);
    ASSERT_TRUE(converters[k % 2].Convert(src.data.data(), blocks.bgr.data(), blocks.bgr_pitch, blocks.gray.data(),
                                          blocks.gray_pitch, row, end));
    if (k == 0) {
      EXPECT_EQ(blocks.TouchedOutside(row, end), 0u);
    }
  }
  EXPECT_EQ(MaxDiff(blocks.Bgr(0, j.wh), expected.bgr), 0.0);
  EXPECT_EQ(MaxDiff(blocks.Gray(0, j.wh), expected.gray), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Nv12BgrConverter, CameraJobs,
    ::testing::Values(Job{4992, 1248, 1760, 440, 1920},  // the camera's panorama, seam strip of 160
                      Job{3840, 1080, 1760, 494, 1920},  // a last block of 14 rows
                      Job{1920, 1080, 1820, 1024, 1820},  // flat, a width off the vector size
                      Job{1280, 720, 1280, 720, 1280},    // flat, no scaling
                      Job{1600, 800, 1600, 800, 1920},    // panorama, no scaling
                      Job{4992, 1248, 1762, 442, 1920},   // widths and rows off every vector and block size
                      Job{1600, 400, 900, 226, 1920}),    // a strip wider than the row repeats it twice
    [](const ::testing::TestParamInfo<Job>& info) {
      std::ostringstream name;
      name << info.param;
      return name.str();
    });

// The source rows a block reads first are often the last ones the block above read (here, with
// little vertical scaling), but for the frame before they are not this frame's.
TEST(Nv12BgrConverter, EachFrameIsMadeFromItsOwnSourceRows) {
  Nv12Image first = Nv12Noise(400, 300, 1), second = Nv12Noise(400, 300, 2);
  const Planes expected = Reference(second, 160, 280, 200);
  Nv12BgrConverter converter;
  ASSERT_TRUE(converter.Prepare(400, 300, 160, 280, 200));
  Target t(200, 280);
  std::vector<uint8_t> buffer = first.data;
  ASSERT_TRUE(converter.Convert(buffer.data(), t.bgr.data(), t.bgr_pitch, t.gray.data(), t.gray_pitch, 0, 16));
  buffer = second.data;  // the next frame in the same buffer, as the service's copy gives it
  for (int block = 1; block <= 18; ++block) {  // the top block last
    const int row = block % 18 * 16;
    ASSERT_TRUE(converter.Convert(buffer.data(), t.bgr.data(), t.bgr_pitch, t.gray.data(), t.gray_pitch, row,
                                  std::min(row + 16, 280)));
  }
  EXPECT_EQ(MaxDiff(t.Bgr(0, 280), expected.bgr), 0.0);
  EXPECT_EQ(MaxDiff(t.Gray(0, 280), expected.gray), 0.0);
}

TEST(Nv12BgrConverter, RefusesBadGeometryAndRowsAndWritesNothing) {
  Nv12BgrConverter converter;
  Nv12Image src = Nv12Noise(64, 32);
  Target t(32, 16);
  EXPECT_FALSE(converter.Convert(src.data.data(), t.bgr.data(), t.bgr_pitch, t.gray.data(), t.gray_pitch, 0, 16))
      << "before Prepare";
  EXPECT_FALSE(converter.Prepare(63, 32, 32, 16, 32)) << "odd source";
  EXPECT_FALSE(converter.Prepare(64, 32, 32, 15, 32)) << "odd working height";
  EXPECT_FALSE(converter.Prepare(64, 32, 32, 16, 30)) << "plane narrower than the row";
  EXPECT_FALSE(converter.Prepare(2, 2, 4, 4, 4)) << "scaled source below 4 x 4";

  ASSERT_TRUE(converter.Prepare(64, 32, 32, 16, 32));
  struct Bad {
    const char* what;
    const uint8_t* src;
    int bgr_pitch, gray_pitch, first, end;
  };
  const Bad bad[] = {
      {"null source", nullptr, t.bgr_pitch, t.gray_pitch, 0, 16},
      {"odd first row", src.data.data(), t.bgr_pitch, t.gray_pitch, 1, 16},
      {"odd end row", src.data.data(), t.bgr_pitch, t.gray_pitch, 0, 15},
      {"past the working rows", src.data.data(), t.bgr_pitch, t.gray_pitch, 0, 18},
      {"rows the wrong way round", src.data.data(), t.bgr_pitch, t.gray_pitch, 8, 6},
      {"BGR pitch short of the plane", src.data.data(), 95, t.gray_pitch, 0, 16},
      {"gray pitch short of the plane", src.data.data(), t.bgr_pitch, 31, 0, 16},
  };
  for (const Bad& b : bad)
    EXPECT_FALSE(converter.Convert(b.src, t.bgr.data(), b.bgr_pitch, t.gray.data(), b.gray_pitch, b.first, b.end))
        << b.what;
  EXPECT_EQ(t.TouchedOutside(0, 0), 0u);
}

}  // namespace
