#include "compute/LayoutKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

struct Image {
  int width, height;
  std::vector<std::uint8_t> data;
  Image(int w, int h, cv::Vec4b fill) : width(w), height(h), data(static_cast<std::size_t>(w) * h * 4) {
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 4; ++c) data[static_cast<std::size_t>(i) * 4 + c] = fill[c];
  }
  cv::Vec4b at(int x, int y) const {
    const std::uint8_t* p = &data[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  ConstBgraView view() const { return {data.data(), static_cast<std::size_t>(width) * 4, width, height}; }
  BgraView mutableView() { return {data.data(), static_cast<std::size_t>(width) * 4, width, height}; }
};

struct Lists {
  std::array<RoiProperty, kLayoutEntries> src, dst;
  Lists() {
    src.fill(RoiProperty::Blank());
    dst.fill(RoiProperty::Blank());
  }
  void set(int i, cv::Rect2f s, cv::Rect2f d) {
    src[i].x = s.x, src[i].y = s.y, src[i].width = s.width, src[i].height = s.height;
    dst[i].x = d.x, dst[i].y = d.y, dst[i].width = d.width, dst[i].height = d.height;
  }
};

const cv::Vec4b kBlack(0, 0, 0, 255);

TEST(LayoutKernel, LaterEntriesCoverEarlierOnesAndTheRestIsBlack) {
  WorkerPool pool(2);
  LayoutKernel kernel(pool);
  Image source(200, 100, {0, 0, 200, 255});
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) source.data[(static_cast<std::size_t>(y) * 200 + x) * 4 + 1] = 180;  // right half
  Image out(64, 48, {9, 9, 9, 9});
  Lists lists;
  lists.set(0, {0, 0, 100, 100}, {0, 0, 40, 40});
  lists.set(5, {100, 0, 100, 100}, {20, 20, 40, 20});
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(out.at(5, 5), cv::Vec4b(0, 0, 200, 255));
  EXPECT_EQ(out.at(30, 30), cv::Vec4b(0, 180, 200, 255));  // entry 5 over entry 0
  EXPECT_EQ(out.at(62, 5), kBlack);
  EXPECT_EQ(out.at(5, 45), kBlack);
}

TEST(LayoutKernel, DegenerateEntriesDrawNothingAndBadImagesAreRefused) {
  WorkerPool pool(1);
  LayoutKernel kernel(pool);
  Image source(40, 20, {50, 60, 70, 255});
  Image out(32, 32, {1, 2, 3, 4});
  Lists lists;
  lists.set(0, {0, 0, 10, 10}, {4, 4, -8, 8});
  lists.set(1, {0, 0, 10, 10}, {std::nanf(""), 4, 8, 8});
  lists.set(2, {0, 0, 10, 10}, {1e30f, 0, 1e30f, 8});
  lists.set(3, {std::nanf(""), -5e9f, 0, 1e9f}, {20, 20, 8, 8});  // nonsense source: still a picture pixel
  LayoutProperty layout{};
  EXPECT_FALSE(kernel.run(layout, lists.src, lists.dst, {}, {}, out.mutableView()));
  EXPECT_EQ(out.at(0, 0), cv::Vec4b(1, 2, 3, 4));
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(out.at(6, 6), kBlack);
  EXPECT_EQ(out.at(24, 24), cv::Vec4b(50, 60, 70, 255));
}

TEST(LayoutKernel, ThumbnailEntriesSampleTheThumbnailInItsOwnChannelOrder) {
  WorkerPool pool(1);
  LayoutKernel kernel(pool);
  Image source(40, 20, {50, 60, 70, 255});
  Image thumbnailRgba(16, 9, {10, 20, 30, 255});
  Image out(32, 32, {0, 0, 0, 0});
  Lists lists;
  lists.set(0, {0, 0, 10, 10}, {-4, 2, 20, 10});  // partly outside the output
  lists.dst[0].isThumbnail = true;
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), thumbnailRgba.view(), out.mutableView()));
  EXPECT_EQ(out.at(0, 5), cv::Vec4b(30, 20, 10, 255));
  EXPECT_EQ(out.at(15, 11), cv::Vec4b(30, 20, 10, 255));
  EXPECT_EQ(out.at(16, 5), kBlack);
}

TEST(LayoutKernel, ProjectedMapIsKeptWhileTheRegionStaysTheSame) {
  WorkerPool pool(2);
  LayoutKernel kernel(pool);
  Image source(360, 180, {90, 90, 90, 255});
  Image out(64, 64, {0, 0, 0, 0});
  Lists lists;
  lists.set(0, {100, 40, 80, 80}, {0, 0, 64, 64});
  Project& p = lists.dst[0].project;
  p.activate = true;
  p.projectType = 0;
  p.angle = 2.0f * 3.1415925f / 360.0f;
  p.max_height_range = 180.0f;
  p.roi_r = 32.0f / std::tan(0.5f);
  p.upper_y = 8.0f;
  p.bottom_y = 56.0f;
  LayoutProperty layout{};
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(kernel.mapBuilds(), 1);
  EXPECT_EQ(out.at(32, 32), cv::Vec4b(90, 90, 90, 255));
  EXPECT_EQ(out.at(32, 7), kBlack);  // above upper_y
  EXPECT_EQ(out.at(32, 56), kBlack);  // bottom_y is outside
  lists.dst[0].project.bottom_y = 60.0f;
  ASSERT_TRUE(kernel.run(layout, lists.src, lists.dst, source.view(), {}, out.mutableView()));
  EXPECT_EQ(kernel.mapBuilds(), 2);
  EXPECT_EQ(out.at(32, 57), cv::Vec4b(90, 90, 90, 255));
}

}  // namespace
