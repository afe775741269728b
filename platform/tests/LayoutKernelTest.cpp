/*
 * Checks how regions of an NV12 picture and of a thumbnail are composed into one four-channel
 * output. A test fills a pair of lists, where entry i of src says what to read and entry i of dst
 * where to draw it, then passes them to run with the pictures. Output pixels are compared with
 * colours worked out separately by nv12::PixelAt or OpenCV. The kernel keeps projection maps from
 * one run to the next, which mapBuilds makes visible.
 */
#include "compute/LayoutKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "Nv12TestFrame.h"

namespace {

// Owns a tightly packed picture of four bytes a pixel. Its views point into data, so the Image
// must outlive them.
struct Image {
  int width, height;
  std::vector<std::uint8_t> data;
  Image(int w, int h, cv::Vec4b fill) : width(w), height(h), data(static_cast<std::size_t>(w) * h * 4) {
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 4; ++c) data[static_cast<std::size_t>(i) * 4 + c] = fill[c];
  }
  // Does no range check. In a picture 64 wide, pixel (5, 5) starts at byte (5 * 64 + 5) * 4 =
  // 1300.
  cv::Vec4b at(int x, int y) const {
    const std::uint8_t* p = &data[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  ConstBgraView view() const { return {data.data(), static_cast<std::size_t>(width) * 4, width, height}; }
  BgraView mutableView() { return {data.data(), static_cast<std::size_t>(width) * 4, width, height}; }
};

// Entries start out blank, so a test sets just the ones it needs and the others draw nothing.
struct Lists {
  std::array<RoiProperty, kLayoutEntries> src, dst;
  Lists() {
    src.fill(RoiProperty::Blank());
    dst.fill(RoiProperty::Blank());
  }
  // Touches the two rectangles alone; the thumbnail flag and the projection of an entry stay as
  // they were.
  void set(int i, cv::Rect2f s, cv::Rect2f d) {
    src[i].x = s.x, src[i].y = s.y, src[i].width = s.width, src[i].height = s.height;
    dst[i].x = d.x, dst[i].y = d.y, dst[i].width = d.width, dst[i].height = d.height;
  }
};

const cv::Vec4b kBlack(0, 0, 0, 255);

// The BGRA colour of an NV12 picture's pixel.
cv::Vec4b ColourAt(const Frame& f, int x, int y) {
  // The packed value has blue in its lowest byte, and each cast keeps the low 8 bits of the
  // shifted value.
  const std::uint32_t c = nv12::PixelAt(f.view(), x, y);
  return {static_cast<uchar>(c), static_cast<uchar>(c >> 8), static_cast<uchar>(c >> 16), static_cast<uchar>(c >> 24)};
}

TEST(LayoutKernel, LaterEntriesCoverEarlierOnesAndTheRestIsBlack) {
  WorkerPool pool(2);
  LayoutKernel kernel(pool);
  // The two halves get different luma, so an output pixel's colour tells which entry drew it.
  Frame source = UniformFrame(200, 100, 80, 90, 200);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) source.Y(x, y) = 160;  // right half
  // The fill of nines is neither black nor a picture colour, so a pixel the kernel left alone
  // would show.
  Image out(64, 48, {9, 9, 9, 9});
  Lists lists;
  lists.set(0, {0, 0, 100, 100}, {0, 0, 40, 40});
  lists.set(5, {100, 0, 100, 100}, {20, 20, 40, 20});
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(out.at(5, 5), ColourAt(source, 10, 10));
  // Both entries cover this pixel: entry 0 reaches to 40 and entry 5 spans 20 to 60 across and 20
  // to 40 down. Entry 5 scales by 2.5, so column 30 reads near source column 126, in the right
  // half.
  EXPECT_EQ(out.at(30, 30), ColourAt(source, 150, 50));  // entry 5 over entry 0
  EXPECT_EQ(out.at(62, 5), kBlack);
  EXPECT_EQ(out.at(5, 45), kBlack);
}

TEST(LayoutKernel, DegenerateEntriesDrawNothingAndBadImagesAreRefused) {
  WorkerPool pool(1);
  LayoutKernel kernel(pool);
  const Frame source = UniformFrame(40, 20, 60, 110, 140);
  Image out(32, 32, {1, 2, 3, 4});
  Lists lists;
  // The first three targets have a negative width, a position that is not a number, and values far
  // beyond the range of an int. None may draw or upset the run.
  lists.set(0, {0, 0, 10, 10}, {4, 4, -8, 8});
  lists.set(1, {0, 0, 10, 10}, {std::nanf(""), 4, 8, 8});
  lists.set(2, {0, 0, 10, 10}, {1e30f, 0, 1e30f, 8});
  lists.set(3, {std::nanf(""), -5e9f, 0, 1e9f}, {20, 20, 8, 8});  // nonsense source: still a picture pixel
  LayoutProperty layout{};
  EXPECT_FALSE(kernel.run(layout, lists.src, lists.dst, {}, {}, out.mutableView()));
  // A refused run leaves the output as it was, without even clearing it to black.
  EXPECT_EQ(out.at(0, 0), cv::Vec4b(1, 2, 3, 4));
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  // If the sign of entry 0's width were dropped, it would span 4 to 12 and colour this pixel.
  EXPECT_EQ(out.at(6, 6), kBlack);
  // The picture is uniform, so whichever pixel the nonsense source ends up at has the colour of
  // (0, 0).
  EXPECT_EQ(out.at(24, 24), ColourAt(source, 0, 0));
  Frame odd = UniformFrame(40, 20, 60);
  // NV12 shares one chroma pair between two columns, so an odd width would end in half a pair.
  odd.width = 39;
  EXPECT_FALSE(kernel.run(layout, lists.src, lists.dst, odd.view(), {}, out.mutableView()));
}

TEST(LayoutKernel, ThumbnailEntriesSampleTheThumbnailInItsOwnChannelOrder) {
  WorkerPool pool(1);
  LayoutKernel kernel(pool);
  const Frame source = UniformFrame(40, 20, 60);
  Image thumbnailRgba(16, 9, {10, 20, 30, 255});
  Image out(32, 32, {0, 0, 0, 0});
  Lists lists;
  // The target spans -4 to 16 across and 2 to 12 down. Clipped to the output, that leaves columns
  // 0 to 15, so (15, 11) is its last pixel and column 16 is already background.
  lists.set(0, {0, 0, 10, 10}, {-4, 2, 20, 10});  // partly outside the output
  lists.dst[0].isThumbnail = true;
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), thumbnailRgba.view(), out.mutableView()));
  // The thumbnail's bytes are in RGBA order and the output's in BGRA, so 10, 20, 30 comes out as
  // 30, 20, 10.
  EXPECT_EQ(out.at(0, 5), cv::Vec4b(30, 20, 10, 255));
  EXPECT_EQ(out.at(15, 11), cv::Vec4b(30, 20, 10, 255));
  EXPECT_EQ(out.at(16, 5), kBlack);
}

TEST(LayoutKernel, ProjectedMapIsKeptWhileTheRegionStaysTheSame) {
  WorkerPool pool(2);
  LayoutKernel kernel(pool);
  const Frame source = UniformFrame(360, 180, 90);
  Image out(64, 64, {0, 0, 0, 0});
  Lists lists;
  lists.set(0, {100, 40, 80, 80}, {0, 0, 64, 64});
  Project& p = lists.dst[0].project;
  p.activate = true;
  p.projectType = 0;
  // One full turn divided by the source's width of 360 pixels.
  p.angle = 2.0f * 3.1415925f / 360.0f;
  p.max_height_range = 180.0f;
  // Half the region's width is 32 pixels; at this distance, about 58.6, it spans an angle of 0.5
  // radians.
  p.roi_r = 32.0f / std::tan(0.5f);
  p.upper_y = 8.0f;
  p.bottom_y = 56.0f;
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(kernel.mapBuilds(), 1);
  EXPECT_EQ(out.at(32, 32), ColourAt(source, 0, 0));
  EXPECT_EQ(out.at(32, 7), kBlack);  // above upper_y
  EXPECT_EQ(out.at(32, 56), kBlack);  // bottom_y is outside
  // A changed projection field must lead to a new map. Row 57 was below the old bottom of 56 and
  // now lies inside.
  lists.dst[0].project.bottom_y = 60.0f;
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(kernel.mapBuilds(), 2);
  EXPECT_EQ(out.at(32, 57), ColourAt(source, 0, 0));
}

// A projected region converts only the source pixels its map reads, and draws what remapping
// the whole converted picture gives.
TEST(LayoutKernel, ProjectedRegionDrawsWhatTheWholePictureGives) {
  const Frame& source = DetailedFrame();
  // Has to stop the test here, because the projection below divides by the width.
  ASSERT_GT(source.width, 0) << "astronaut.png is missing (run scripts/setup)";
  WorkerPool pool(3);
  LayoutKernel kernel(pool);
  Image out(160, 120, {0, 0, 0, 0});
  Lists lists;
  lists.set(0, {300, 100, 200, 150}, {10, 6, 140, 108});
  RoiProperty& d = lists.dst[0];
  Project& p = d.project;
  p.activate = true;
  p.projectType = 0;
  p.angle = 2.0f * 3.1415925f / static_cast<float>(source.width);
  p.max_height_range = static_cast<float>(source.height);
  p.roi_r = 70.0f / std::tan(0.6f);
  p.upper_y = 10.0f;
  p.bottom_y = 110.0f;
  const float lon = 0.9f;
  // A rotation by lon in the plane of the first two axes; the third axis stays fixed.
  p.matrix[0] = {std::cos(lon), -std::sin(lon), 0.0f, 0.0f};
  p.matrix[1] = {std::sin(lon), std::cos(lon), 0.0f, 0.0f};
  p.matrix[2] = {0.0f, 0.0f, 1.0f, 0.0f};
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));

  const cv::Rect area(10, 6, 140, 108);
  const float w = static_cast<float>(source.width), h = static_cast<float>(source.height);
  cv::Mat mapX(area.size(), CV_32FC1), mapY(area.size(), CV_32FC1);
  for (int r = 0; r < area.height; ++r) {
    for (int c = 0; c < area.width; ++c) {
      float sx = 0, sy = 0;
      const int v = area.y + r;
      // Rows outside upper_y to bottom_y skip the projection altogether, and the last row drawn is
      // 109.
      const bool live = v >= p.upper_y && v < p.bottom_y &&
                        LayoutKernel::ProjectedSource(p, d, w, h, area.x + c + 0.5f, v + 0.5f, sx, sy);
      // Projection works with pixel centres at half steps, while remap puts them at whole numbers,
      // hence +0.5 going in and -0.5 coming out. Clamping keeps edge samples from blending with
      // the border: 0.2 becomes -0.3 and then 0. A pixel that is not live gets -16, far enough
      // outside to read pure border, which is opaque black.
      mapX.at<float>(r, c) = live ? std::clamp(sx - 0.5f, 0.0f, w - 1.0f) : -16.0f;
      mapY.at<float>(r, c) = live ? std::clamp(sy - 0.5f, 0.0f, h - 1.0f) : -16.0f;
    }
  }
  cv::Mat fixed, fraction, expected;
  // Fixed-point maps round the interpolation weights to steps of 1/32. The comparison below allows
  // no difference, so the rounding matters.
  cv::convertMaps(mapX, mapY, fixed, fraction, CV_16SC2);
  cv::remap(Converted(source), expected, fixed, fraction, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
  int unequal = 0;
  for (int r = 0; r < area.height; ++r)
    for (int c = 0; c < area.width; ++c) unequal += out.at(area.x + c, area.y + r) != expected.at<cv::Vec4b>(r, c);
  EXPECT_EQ(unequal, 0);
  // The centre of the region must hold picture, or two all-black results would also count as
  // equal.
  EXPECT_NE(out.at(80, 60), kBlack);
  EXPECT_EQ(out.at(80, 8), kBlack);  // above upper_y
}

}  // namespace
