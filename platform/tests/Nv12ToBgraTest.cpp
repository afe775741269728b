/*
 * Checks the NV12 to BGRA conversion from two sides: single rows and pixels against the BT.601
 * formula in floating point, and the resizer against converting the whole frame first and scaling
 * it with OpenCV. The scaling tests share one picture that is built on first use and is empty when
 * its image cannot be read, so they assert its width before drawing. Both comparisons allow a
 * difference of one level per channel.
 */
#include "compute/Nv12ToBgra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Nv12TestFrame.h"

namespace {

// Takes the lowest byte first, which is the channel order of CV_8UC4: 0xFF102030 becomes blue
// 0x30, green 0x20, red 0x10, alpha 0xFF.
cv::Vec4b Bytes(std::uint32_t c) {
  return {static_cast<uchar>(c), static_cast<uchar>(c >> 8), static_cast<uchar>(c >> 16), static_cast<uchar>(c >> 24)};
}

// Pixels of a row from any column: odd and even starts and lengths, the last pixel of a row.
TEST(Nv12ToBgra, RowsFollowBt601FullRangeFromAnyColumn) {
  Frame f = RandomFrame(38, 4, 3);
  struct Span {
    int x, count;
  } spans[] = {{0, 38}, {1, 37}, {5, 2}, {6, 1}, {37, 1}, {0, 0}};
  for (const Span& s : spans) {
    // The extra last element is a guard that must keep its value. It also gives the empty span {0,
    // 0} something to check.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(s.count) + 1, 0xDEADBEEF);
    nv12::ConvertRow(&f.Y(0, 3), &f.U(0, 1), s.x, s.count, row.data());
    EXPECT_EQ(row[static_cast<std::size_t>(s.count)], 0xDEADBEEF) << "wrote past the span";
    for (int i = 0; i < s.count; ++i) {
      const int x = s.x + i;
      // Two neighbouring columns share a chroma pair and two rows share a chroma row: columns 4
      // and 5 use pair 2, and luma row 3 uses chroma row 1.
      const double y = f.Y(x, 3), u = f.U(x / 2, 1) - 128.0, v = f.V(x / 2, 1) - 128.0;
      const cv::Vec4b px = Bytes(row[static_cast<std::size_t>(i)]);
      ASSERT_NEAR(px[0], std::clamp(std::round(y + 1.772 * u), 0.0, 255.0), 1) << x;
      ASSERT_NEAR(px[1], std::clamp(std::round(y - 0.344136 * u - 0.714136 * v), 0.0, 255.0), 1) << x;
      ASSERT_NEAR(px[2], std::clamp(std::round(y + 1.402 * v), 0.0, 255.0), 1) << x;
      ASSERT_EQ(px[3], 255);
      ASSERT_EQ(nv12::PixelAt(f.view(), x, 3), row[static_cast<std::size_t>(i)]);
    }
  }
}

struct Scaling {
  const char* what;
  cv::Rect area;
  cv::Size out;
};

// GoogleTest finds this by its name and signature and prints the case's title instead of its raw
// bytes.
void PrintTo(const Scaling& s, std::ostream* os) { *os << s.what; }

class Nv12Scaling : public ::testing::TestWithParam<std::tuple<Scaling, int>> {};

// Converting only the pixels the scaling reads gives the picture of converting everything and
// scaling with OpenCV: equal but where OpenCV's own rows end in its scalar rounding (a level).
TEST_P(Nv12Scaling, GivesConvertThenResize) {
  const auto& [s, threads] = GetParam();
  const Frame& f = DetailedFrame();
  ASSERT_GT(f.width, 0) << "astronaut.png is missing (run scripts/setup)";
  cv::Mat expected;
  cv::resize(Converted(f)(s.area), expected, s.out, 0, 0, cv::INTER_LINEAR);
  // A pixel the resizer fails to write keeps alpha 7 where 255 is expected, far beyond the allowed
  // level.
  cv::Mat got(s.out, CV_8UC4, cv::Scalar::all(7));
  WorkerPool pool(threads);
  Nv12BgraResizer resizer;
  resizer.resize(f.view(), s.area, got, pool);
  cv::Mat difference;
  cv::absdiff(got, expected, difference);
  double largest = 0;
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  EXPECT_LE(largest, 1.0);
  // total() counts pixels, so the four channels are multiplied in. For 328 x 131 that is 171872
  // values, of which at most 1718 may differ.
  const double unequal = cv::countNonZero(difference.reshape(1)) / static_cast<double>(difference.total() * 4);
  EXPECT_LT(unequal, 0.01);
}

// Seven regions with one and three threads make 14 tests, named like "exactHalf_3".
INSTANTIATE_TEST_SUITE_P(
    Regions, Nv12Scaling,
    ::testing::Combine(::testing::Values(Scaling{"panoramaToControlSize", {0, 0, 1280, 512}, {328, 131}},
                                         Scaling{"faceEnlarged", {301, 77, 120, 90}, {427, 360}},
                                         Scaling{"exactHalf", {100, 100, 640, 360}, {320, 180}},
                                         Scaling{"sameSize", {11, 3, 64, 40}, {64, 40}},
                                         Scaling{"oddStartMildDownscale", {513, 201, 301, 171}, {256, 144}},
                                         Scaling{"oneColumnSource", {700, 10, 1, 80}, {40, 60}},
                                         Scaling{"oneRowOutput", {0, 300, 900, 40}, {333, 1}}),
                       ::testing::Values(1, 3)),
    [](const auto& info) { return std::string(std::get<0>(info.param).what) + "_" + std::to_string(std::get<1>(info.param)); });

// A second, smaller drawing after a large one reuses the scratch rows and is still right.
TEST(Nv12Scaling, ReusedForAnotherSize) {
  const Frame& f = DetailedFrame();
  ASSERT_GT(f.width, 0);
  WorkerPool pool(2);
  Nv12BgraResizer resizer;
  cv::Mat large(300, 900, CV_8UC4), small(20, 30, CV_8UC4), expected;
  resizer.resize(f.view(), {0, 0, 1280, 512}, large, pool);
  resizer.resize(f.view(), {40, 40, 60, 40}, small, pool);
  cv::resize(Converted(f)(cv::Rect(40, 40, 60, 40)), expected, small.size(), 0, 0, cv::INTER_LINEAR);
  cv::Mat difference;
  cv::absdiff(small, expected, difference);
  double largest = 0;
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  EXPECT_LE(largest, 1.0);
}

}  // namespace
