// The fixed-point NV12 scaler: its sampling grid, exact values, and what it refuses to touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Nv12Fixture.h"
#include "Utilities/NV12Scaler.h"

namespace {

struct Size2 {
  int src_w, src_h, dst_w, dst_h;
};

// Lets the test framework print a parameter in readable form, such as 64x48->200x150.
std::ostream& operator<<(std::ostream& os, const Size2& s) {
  return os << s.src_w << "x" << s.src_h << "->" << s.dst_w << "x" << s.dst_h;
}

// Destination pixel i samples source position i * src / dst (no half-pixel shift), here in
// double precision. OpenCV's inverse-map warp follows the same grid but quantises positions to
// 1/32 pixel, which on sharp edges of the photos puts a few pixels 2 levels off.
cv::Mat BilinearReference(const cv::Mat& src, int dst_cols, int dst_rows) {
  const int channels = src.channels();
  cv::Mat dst(dst_rows, dst_cols, src.type());
  for (int i = 0; i < dst_rows; ++i) {
    const double y = double(i) * src.rows / dst_rows;
    // Row y0 + 1 is read too, so y0 stops at the second-last row. This reference holds when the
    // source is at least as large as the destination: the last position is then src - src / dst,
    // at most src - 1, and the fraction stays within 1. For 1080 to 1024 rows it is about 1078.95.
    const int y0 = std::min(int(y), src.rows - 2);
    const double fy = y - y0;
    for (int j = 0; j < dst_cols; ++j) {
      const double x = double(j) * src.cols / dst_cols;
      const int x0 = std::min(int(x), src.cols - 2);
      const double fx = x - x0;
      for (int c = 0; c < channels; ++c) {
        // Samples of a pixel lie side by side, so the neighbour in the same channel is `channels`
        // bytes away. For UV this keeps U and V from mixing.
        auto at = [&](int r, int col) { return double(src.ptr<uint8_t>(r)[col * channels + c]); };
        const double top = at(y0, x0) * (1 - fx) + at(y0, x0 + 1) * fx;
        const double bottom = at(y0 + 1, x0) * (1 - fx) + at(y0 + 1, x0 + 1) * fx;
        dst.ptr<uint8_t>(i)[j * channels + c] = cv::saturate_cast<uint8_t>(top * (1 - fy) + bottom * fy);
      }
    }
  }
  return dst;
}

// The largest difference of any single sample, so one wrong pixel is enough to fail a test; an
// average would hide it.
double MaxDiff(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

// The arithmetic written out per pixel: Q14 weights from float positions, Q6 intermediate.
struct LiteralAxis {
  std::vector<int> index;
  std::vector<int> w1;
  LiteralAxis(int src, int dst) {
    for (int i = 0; i < dst; ++i) {
      const float pos = float(int64_t(i) * src) / float(dst);
      const int n = int(pos);
      // Past the last source sample there is no right neighbour, so the full weight goes to the
      // right one of the last pair. Enlarging 48 to 150, destination 149 lies at 47.68: the index
      // is held at 46 and the weight is 16384, which yields sample 47 exactly.
      const float w = n < src - 1 ? (pos - float(n)) * 16384.0f : 16384.0f;
      index.push_back(std::min(src - 2, n));
      // Adding just under a half before the cast rounds the weight to the nearest integer.
      w1.push_back(int(w + 0.49999997f));
    }
  }
};

// One plane of `channels` interleaved samples per position (1: Y, 2: UV).
cv::Mat LiteralResize(const cv::Mat& src, int dst_cols, int dst_rows) {
  const int channels = src.channels();
  const LiteralAxis xs(src.cols, dst_cols), ys(src.rows, dst_rows);
  cv::Mat dst(dst_rows, dst_cols, src.type());
  auto horizontal = [&](int row, int col, int c) {
    const uint8_t* s = src.ptr<uint8_t>(row);
    const int left = s[xs.index[col] * channels + c], right = s[(xs.index[col] + 1) * channels + c];
    // The weights add up to 16384, or 14 fractional bits, and dropping 8 leaves 6. The largest
    // result is 255 * 64 = 16320. The shift truncates, and rounding here instead would change the
    // final values.
    return ((16384 - xs.w1[col]) * left + xs.w1[col] * right) >> 8;
  };
  for (int i = 0; i < dst_rows; ++i)
    for (int j = 0; j < dst_cols; ++j)
      for (int c = 0; c < channels; ++c) {
        // Q6 times Q14 gives 20 fractional bits, and 524288 is half of 1 << 20, so this step
        // rounds to nearest. The largest sum, 16384 * 16320 + 524288, is about 268 million and
        // fits in an int.
        const int v = ((16384 - ys.w1[i]) * horizontal(ys.index[i], j, c) +
                       ys.w1[i] * horizontal(ys.index[i] + 1, j, c) + 524288) >> 20;
        dst.ptr<uint8_t>(i)[j * channels + c] = uint8_t(std::clamp(v, 0, 255));
      }
  return dst;
}

struct Scaled {
  cv::Mat y, uv;
};

// Scales both planes in one go for the tests below. The UV call takes the same luma sizes as the Y
// call, although its plane has half the rows and half as many pairs per row; dst_w / 2 pairs of
// two bytes make the same pitch of dst_w. The destination sizes should be even.
Scaled Scale(Nv12Image& src, int dst_w, int dst_h) {
  NV12Scaler scaler;
  EXPECT_TRUE(scaler.allocate(src.height, dst_w, dst_h));
  Scaled out{cv::Mat(dst_h, dst_w, CV_8UC1, cv::Scalar(0)), cv::Mat(dst_h / 2, dst_w / 2, CV_8UC2, cv::Scalar(0, 0))};
  EXPECT_TRUE(scaler.bilinear_y(src.y(), src.width, src.height, src.width, out.y.data, dst_w, dst_h, dst_w));
  EXPECT_TRUE(scaler.bilinear_uv(src.uv(), src.width, src.height, src.width, out.uv.data, dst_w, dst_h, dst_w));
  return out;
}

class CameraSizes : public ::testing::TestWithParam<Size2> {};

TEST_P(CameraSizes, BothPlanesSampleThePhotoOnTheSourceGrid) {
  const Size2 s = GetParam();
  Nv12Image src = Nv12Fixture(s.src_w, s.src_h);
  ASSERT_FALSE(src.data.empty()) << "run scripts/setup for the fixtures";
  const Scaled out = Scale(src, s.dst_w, s.dst_h);
  // One level of tolerance covers the fixed-point rounding against double precision.
  EXPECT_LE(MaxDiff(out.y, BilinearReference(src.y_mat(), s.dst_w, s.dst_h)), 1.0);
  EXPECT_LE(MaxDiff(out.uv, BilinearReference(src.uv_mat(), s.dst_w / 2, s.dst_h / 2)), 1.0);
  // A pixel-centred resize lands elsewhere: the grid is not OpenCV's.
  cv::Mat centred;
  cv::resize(src.y_mat(), centred, out.y.size(), 0, 0, cv::INTER_LINEAR);
  // Guards the test itself: if the photo were too smooth to tell the two grids apart, the checks
  // above would prove little.
  EXPECT_GT(MaxDiff(out.y, centred), 1.0);
}

INSTANTIATE_TEST_SUITE_P(NV12Scaler, CameraSizes,
                         ::testing::Values(Size2{4992, 1248, 1760, 440}, Size2{3840, 1920, 1760, 880},
                                           Size2{1920, 1080, 1820, 1024}));

// Noise and odd sizes reach every vector lane and every scalar tail.
class ExactValues : public ::testing::TestWithParam<Size2> {};

TEST_P(ExactValues, EqualTheLiteralArithmetic) {
  const Size2 s = GetParam();
  Nv12Image src = Nv12Noise(s.src_w, s.src_h, s.src_w * 7919 + s.dst_w);
  const Scaled out = Scale(src, s.dst_w, s.dst_h);
  // No tolerance here: whichever path computes a sample has to truncate and round at the same two
  // places as the literal version.
  EXPECT_EQ(MaxDiff(out.y, LiteralResize(src.y_mat(), s.dst_w, s.dst_h)), 0.0);
  EXPECT_EQ(MaxDiff(out.uv, LiteralResize(src.uv_mat(), s.dst_w / 2, s.dst_h / 2)), 0.0);
}

// Row by row through a two-row window, as the detection frame is made, in both directions.
TEST_P(ExactValues, StreamedRowsEqualTheWholePlanes) {
  const Size2 s = GetParam();
  Nv12Image src = Nv12Noise(s.src_w, s.src_h, s.src_w * 7919 + s.dst_w);
  const Scaled whole = Scale(src, s.dst_w, s.dst_h);
  // Y and UV read different source rows at different times, so each plane gets a scaler with its
  // own window of two rows.
  NV12Scaler y_scaler, uv_scaler;
  ASSERT_TRUE(y_scaler.allocate(2, s.dst_w, s.dst_h) && uv_scaler.allocate(2, s.dst_w, s.dst_h));
  // Going upwards as well shows that a row's result does not depend on which rows came before it.
  // The same two scalers serve both passes, so the start calls must also clear what the first pass
  // left in the windows.
  for (const bool downwards : {true, false}) {
    Scaled streamed{cv::Mat(s.dst_h, s.dst_w, CV_8UC1, cv::Scalar(0)),
                    cv::Mat(s.dst_h / 2, s.dst_w / 2, CV_8UC2, cv::Scalar(0, 0))};
    ASSERT_TRUE(y_scaler.start_y(s.src_w, s.src_h, s.src_w, s.dst_w, s.dst_h));
    ASSERT_TRUE(uv_scaler.start_uv(s.src_w, s.src_h, s.src_w, s.dst_w, s.dst_h));
    for (int k = 0; k < s.dst_h; ++k) {
      const int i = downwards ? k : s.dst_h - 1 - k;
      y_scaler.y_row(src.y(), i, streamed.y.ptr<uint8_t>(i));
      // There is one UV row for two Y rows, so it is made on the even ones: for 494 rows, i = 0 to
      // 492 gives UV rows 0 to 246.
      if (i % 2 == 0) uv_scaler.uv_row(src.uv(), i / 2, streamed.uv.ptr<uint8_t>(i / 2));
    }
    EXPECT_EQ(MaxDiff(streamed.y, whole.y), 0.0) << (downwards ? "downwards" : "upwards");
    EXPECT_EQ(MaxDiff(streamed.uv, whole.uv), 0.0) << (downwards ? "downwards" : "upwards");
  }
}

// 64x48 to 200x150 is the one enlargement and reaches positions beyond the last source sample.
// 16x8 keeps its size, and 4x4 to 2x2 leaves a single UV pair made from a 2x2 plane.
INSTANTIATE_TEST_SUITE_P(NV12Scaler, ExactValues,
                         ::testing::Values(Size2{4992, 1248, 1760, 440}, Size2{3840, 1080, 1760, 494},
                                           Size2{102, 66, 46, 30}, Size2{130, 70, 98, 34}, Size2{64, 48, 200, 150},
                                           Size2{36, 20, 34, 18}, Size2{16, 8, 16, 8}, Size2{4, 4, 2, 2},
                                           Size2{40, 12, 6, 4}, Size2{400, 40, 60, 20}, Size2{1176, 20, 240, 10},
                                           Size2{1922, 8, 480, 4}));

TEST(NV12Scaler, SameSizeReproducesAndHalvingPicksEverySecondSample) {
  Nv12Image src = Nv12Noise(96, 40);
  // At equal size the positions are whole numbers, so the weight is 0 and the left sample is
  // copied. The last one, 95, takes the full right weight of the pair 94 and 95, which again is
  // the sample itself.
  const Scaled same = Scale(src, 96, 40);
  EXPECT_EQ(MaxDiff(same.y, src.y_mat()), 0.0);
  EXPECT_EQ(MaxDiff(same.uv, src.uv_mat()), 0.0);

  // Halving puts destination i at source 2 * i, also without a fraction, so nothing is blended: 0,
  // 2, 4 and so on up to 94.
  const Scaled half = Scale(src, 48, 20);
  cv::Mat every_second_y, every_second_uv;
  cv::resize(src.y_mat(), every_second_y, {48, 20}, 0, 0, cv::INTER_NEAREST);
  cv::resize(src.uv_mat(), every_second_uv, {24, 10}, 0, 0, cv::INTER_NEAREST);
  EXPECT_EQ(MaxDiff(half.y, every_second_y), 0.0);
  EXPECT_EQ(MaxDiff(half.uv, every_second_uv), 0.0);
}

TEST(NV12Scaler, WritesExactlyTheDestinationRows) {
  constexpr uint8_t kGuard = 0xA5;
  constexpr int kPitch = 1792;
  Nv12Image src = Nv12Noise(3840, 1080);
  NV12Scaler scaler;
  ASSERT_TRUE(scaler.allocate(1080, 1760, 494));
  // Both buffers are larger than the picture: 1792 - 1760 = 32 spare bytes at the end of each row,
  // and 6 spare rows for Y and 3 for UV. A write that runs past a row or the last row changes a
  // guard byte.
  std::vector<uint8_t> y(size_t(kPitch) * 500, kGuard), uv(size_t(kPitch) * 250, kGuard);
  ASSERT_TRUE(scaler.bilinear_y(src.y(), 3840, 1080, 3840, y.data(), 1760, 494, kPitch));
  ASSERT_TRUE(scaler.bilinear_uv(src.uv(), 3840, 1080, 3840, uv.data(), 1760, 494, kPitch));
  auto untouched = [&](const std::vector<uint8_t>& plane, int rows) {
    size_t changed_outside = 0, guards_inside = 0;
    for (size_t i = 0; i < plane.size(); ++i) {
      // Splits the byte offset into row and column. The 1760 is right for UV as well, since 880
      // pairs take 1760 bytes.
      const bool inside = int(i / kPitch) < rows && int(i % kPitch) < 1760;
      if (!inside && plane[i] != kGuard) ++changed_outside;
      if (inside && plane[i] == kGuard) ++guards_inside;
    }
    EXPECT_EQ(changed_outside, 0u);
    // Catches rows that were skipped. For Y the limit is 494 * 1760 / 100 = 8694 samples, so five
    // unwritten rows, 8800 samples, already exceed it.
    EXPECT_LT(guards_inside, size_t(rows) * 1760 / 100);  // noise hits the guard value now and then
  };
  untouched(y, 494);
  untouched(uv, 247);
}

TEST(NV12Scaler, UvDestinationBelowTwoIsLeftAlone) {
  Nv12Image src = Nv12Noise(16, 16);
  NV12Scaler scaler;
  ASSERT_TRUE(scaler.allocate(16, 16, 16));
  for (const auto& [w, h] : {std::pair{1, 8}, std::pair{8, 1}}) {
    std::vector<uint8_t> dst(64, 7);
    // Half of 1 is 0 in integer arithmetic, so there are no UV pairs to produce. That counts as
    // success with nothing written, not as a refused job.
    EXPECT_TRUE(scaler.bilinear_uv(src.uv(), 16, 16, 16, dst.data(), w, h, 8)) << w << "x" << h;
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 7; })) << w << "x" << h;
  }
}

TEST(NV12Scaler, RefusesJobsOutsideItsAllocationOrInput) {
  Nv12Image src = Nv12Noise(64, 32);
  std::vector<uint8_t> dst(64 * 64, 9);
  NV12Scaler unallocated;
  EXPECT_FALSE(unallocated.bilinear_y(src.y(), 64, 32, 64, dst.data(), 32, 16, 32));
  EXPECT_FALSE(unallocated.allocate(0, 32, 16));

  NV12Scaler scaler;
  // Room for 32 source rows and a 32x16 destination; the jobs below are measured against these
  // limits.
  ASSERT_TRUE(scaler.allocate(32, 32, 16));
  EXPECT_EQ(scaler.pitch(), 32);
  struct Job {
    const char* what;
    bool uv;
    const uint8_t* src;
    int src_w, src_h, src_pitch;
    uint8_t* dst;
    int dst_w, dst_h, dst_pitch;
  };
  // Each job breaks one condition and keeps the others valid, so a refusal can be traced to the
  // rule named in its text. Sources with one sample per row are refused because interpolation
  // reads a pair of neighbours.
  const Job jobs[] = {
      {"more source rows than allocated", false, src.y(), 32, 34, 64, dst.data(), 32, 16, 32},
      {"wider than allocated", false, src.y(), 64, 32, 64, dst.data(), 33, 16, 64},
      {"higher than allocated", false, src.y(), 64, 32, 64, dst.data(), 32, 17, 32},
      {"null source", false, nullptr, 64, 32, 64, dst.data(), 32, 16, 32},
      {"null destination", true, src.uv(), 64, 32, 64, nullptr, 32, 16, 32},
      {"one-column source", false, src.y(), 1, 32, 64, dst.data(), 32, 16, 32},
      {"one UV pair per row", true, src.uv(), 2, 32, 64, dst.data(), 32, 16, 32},
      {"source pitch short of its row", false, src.y(), 64, 32, 63, dst.data(), 32, 16, 32},
      {"destination pitch short of its row", true, src.uv(), 64, 32, 64, dst.data(), 32, 16, 31},
  };
  for (const Job& j : jobs) {
    const bool ok = j.uv ? scaler.bilinear_uv(j.src, j.src_w, j.src_h, j.src_pitch, j.dst, j.dst_w, j.dst_h, j.dst_pitch)
                         : scaler.bilinear_y(j.src, j.src_w, j.src_h, j.src_pitch, j.dst, j.dst_w, j.dst_h, j.dst_pitch);
    EXPECT_FALSE(ok) << j.what;
  }
  // The jobs with a destination share this buffer, so one look after the loop shows that none of
  // them wrote before it was refused.
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 9; }));
}

TEST(NV12Scaler, AFailedStreamStartWritesNoRows) {
  Nv12Image src = Nv12Noise(64, 32);
  std::vector<uint8_t> row(64, 9);
  NV12Scaler scaler;
  ASSERT_TRUE(scaler.allocate(2, 32, 16));
  ASSERT_TRUE(scaler.start_y(64, 32, 64, 32, 16));
  // The failed start has to cancel the good one before it. If the old 32-column set-up stayed
  // active, the y_row call below would still write into the row.
  EXPECT_FALSE(scaler.start_y(64, 32, 64, 33, 16));  // wider than allocated
  scaler.y_row(src.y(), 0, row.data());
  EXPECT_FALSE(scaler.start_uv(64, 32, 63, 32, 16));  // pitch short of its row
  scaler.uv_row(src.uv(), 0, row.data());
  EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t v) { return v == 9; }));
  NV12Scaler one_row;
  ASSERT_TRUE(one_row.allocate(1, 32, 16));
  // Vertical interpolation blends two source rows, so a streaming scaler must have been allocated
  // with at least two.
  EXPECT_FALSE(one_row.start_y(64, 32, 64, 32, 16));  // no room for the two-row window
}

TEST(NV12Scaler, AlignedTwinsMatchAndNeedAlignedRows) {
  Nv12Image src = Nv12Noise(200, 100);
  const Scaled plain = Scale(src, 90, 44);
  NV12Scaler scaler;
  ASSERT_TRUE(scaler.allocate(100, 90, 44));
  // 96 is the first multiple of 16 that holds 90 bytes, so with an aligned start the following
  // rows are aligned too.
  alignas(16) static uint8_t y[96 * 44 + 16], uv[96 * 22 + 16];
  ASSERT_TRUE(scaler.bilinear_y_to_aligned_buffer(src.y(), 200, 100, 200, y, 90, 44, 96));
  ASSERT_TRUE(scaler.bilinear_uv_to_aligned_buffer(src.uv(), 200, 100, 200, uv, 90, 44, 96));
  // The matrices wrap the buffers with a step of 96 and copy nothing, so the six padding bytes of
  // a row stay out of the comparison.
  EXPECT_EQ(MaxDiff(cv::Mat(44, 90, CV_8UC1, y, 96), plain.y), 0.0);
  EXPECT_EQ(MaxDiff(cv::Mat(22, 45, CV_8UC2, uv, 96), plain.uv), 0.0);
  // One byte off breaks the alignment of the start. In the UV call the start is aligned and the
  // pitch of 90 covers a row, but later rows would not begin on a multiple of 16.
  EXPECT_FALSE(scaler.bilinear_y_to_aligned_buffer(src.y(), 200, 100, 200, y + 1, 90, 44, 96));
  EXPECT_FALSE(scaler.bilinear_uv_to_aligned_buffer(src.uv(), 200, 100, 200, uv, 90, 44, 90));
}

}  // namespace
