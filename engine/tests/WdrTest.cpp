// Wide-dynamic-range filter: block sizing, block mappings on hand-computed fixtures, the
// interpolation regions, refusals, and the threaded passes against the single-thread ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CapturingLogSink.h"
#include "EffectManager/Wdr.h"
#include "IKetrel_inst.h"

namespace {

// Grey pixels have S = 0, so RGB -> HSV -> RGB is exact and V is the grey value.
std::vector<unsigned char> GreyRgb(const std::vector<unsigned char>& values) {
  std::vector<unsigned char> rgb;
  for (unsigned char v : values) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

cv::Mat Astronaut(int width, int height, int type) {
  const cv::Mat bgr = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/astronaut.png", cv::IMREAD_COLOR);
  EXPECT_FALSE(bgr.empty()) << "run scripts/setup for the fixtures";
  cv::Mat resized, out;
  cv::resize(bgr, resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  cv::cvtColor(resized, out, type == CV_8UC1 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGR2RGB);
  return out;
}

class ThreadCountGuard {
 public:
  ThreadCountGuard() : saved_(numThread.load()) {}
  ~ThreadCountGuard() { numThread.store(saved_); }

 private:
  int32_t saved_;
};

TEST(WdrTest, BlockSizesFollowTheImageSize) {
  struct Case {
    int width, height, block_width, block_height, bins, across, down;
  };
  const Case cases[] = {
      {1920, 1024, 128, 64, 128, 15, 16}, {1280, 720, 256, 16, 256, 5, 45},
      {1760, 880, 32, 16, 32, 55, 55},    {4992, 1248, 128, 32, 128, 39, 39},
      {1921, 1024, 1, 64, 1, 1921, 16},   {7, 5, 1, 1, 1, 7, 5},
  };
  for (const auto& c : cases) {
    Wdr wdr;
    ASSERT_TRUE(wdr.Init(c.width, c.height));
    EXPECT_EQ(wdr.BlockWidth(), c.block_width) << c.width << " x " << c.height;
    EXPECT_EQ(wdr.BlockHeight(), c.block_height) << c.width << " x " << c.height;
    EXPECT_EQ(wdr.Bins(), c.bins) << c.width << " x " << c.height;
    EXPECT_EQ(wdr.BlocksAcross(), c.across) << c.width << " x " << c.height;
    EXPECT_EQ(wdr.BlocksDown(), c.down) << c.width << " x " << c.height;
    EXPECT_EQ(wdr.BlockPixels(), c.block_width * c.block_height);
  }
}

// One 4 x 2 block with 4 bins of 64 values: seven dark pixels overfill bin 0 (limit 2 at the
// tent's foot), the surplus of 5 is spread at 1.25 a bin, and the levels come out 103, 143, 183
// and 255. Every pixel lies in a corner region, so each takes the block mapping directly.
TEST(WdrTest, ClippedBlendedHistogramOfOneBlock) {
  const std::vector<unsigned char> v = {0, 10, 0, 0, 0, 0, 0, 200};
  struct Case {
    int strength;
    std::vector<unsigned char> expected;
  };
  const Case cases[] = {
      {0, {0, 16, 0, 0, 0, 0, 0, 192}},    // 10 * 103 / 64 = 16.09; 183 + 8 * 72 / 64 = 192
      {255, {0, 9, 0, 0, 0, 0, 0, 199}},   // flat histogram: levels 63, 127, 191, 255
  };
  for (const auto& c : cases) {
    Wdr wdr;
    ASSERT_TRUE(wdr.Init(4, 2));
    ASSERT_EQ(wdr.Bins(), 4);
    auto rgb = GreyRgb(v);
    ASSERT_TRUE(wdr.Apply_RGB(rgb.data(), c.strength));
    EXPECT_EQ(rgb, GreyRgb(c.expected)) << "strength " << c.strength;
  }
}

// An odd width gives 1-pixel blocks with a single bin: nothing is clipped, every block maps v to
// v * 255 / 256, and there are no left or right edge regions.
TEST(WdrTest, OddWidthUsesOnePixelBlocksWithOneBin) {
  std::vector<unsigned char> v(5 * 6);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>(i * 37 % 256);
  Wdr wdr;
  ASSERT_TRUE(wdr.Init(5, 6));
  ASSERT_EQ(wdr.BlockWidth(), 1);
  ASSERT_EQ(wdr.Bins(), 1);
  auto rgb = GreyRgb(v);
  ASSERT_TRUE(wdr.Apply_RGB(rgb.data(), 0));
  std::vector<unsigned char> expected;
  for (unsigned char value : v) expected.push_back(static_cast<unsigned char>(value * 255 / 256));
  EXPECT_EQ(rgb, GreyRgb(expected));
}

// 96 x 48 gives 3 x 3 blocks of 32 x 16 (centres at x 16, 48, 80 and y 8, 24, 40). Each block
// holds its own band of values, so neighbouring block mappings differ and a pixel that takes the
// wrong block or weight shows.
TEST(WdrTest, RegionsInterpolateBetweenTheRightBlocks) {
  Wdr wdr;
  ASSERT_TRUE(wdr.Init(96, 48));
  ASSERT_EQ(wdr.BlockWidth(), 32);
  ASSERT_EQ(wdr.BlockHeight(), 16);
  auto buffer = wdr.VBuffer();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 96; ++x) {
      const int block = (y / 16) * 3 + x / 32;
      buffer[y * 96 + x] = static_cast<uint8_t>(block * 24 + (x * 7 + y * 13) % 40);
    }
  const std::vector<uint8_t> before(buffer.begin(), buffer.end());
  ASSERT_TRUE(wdr.DoWDR());

  // {x, y, blocks and weights}: the expected value is the weighted mean of those block maps.
  struct Term {
    int block;
    float weight;
  };
  struct Case {
    const char* region;
    int x, y;
    std::vector<Term> terms;
  };
  const Case cases[] = {
      {"top-left corner", 3, 2, {{0, 1}}},
      {"top-right corner", 95, 0, {{2, 1}}},
      {"bottom-left corner", 0, 47, {{6, 1}}},
      {"bottom-right corner", 90, 45, {{8, 1}}},
      {"centre at a block centre", 48, 24, {{4, 1}}},
      {"centre between two columns", 32, 8, {{0, 1}, {1, 1}}},
      {"centre between two rows", 16, 16, {{0, 1}, {3, 1}}},
      {"centre between four", 64, 32, {{4, 1}, {5, 1}, {7, 1}, {8, 1}}},
      {"centre off-centre", 56, 12, {{1, 12 * 24}, {2, 12 * 8}, {4, 4 * 24}, {5, 4 * 8}}},
      {"left edge", 0, 16, {{0, 1}, {3, 1}}},
      {"left edge at a row centre", 10, 24, {{3, 1}}},
      {"right edge", 85, 28, {{5, 12}, {8, 4}}},
      {"top edge", 64, 3, {{1, 1}, {2, 1}}},
      {"bottom edge", 20, 44, {{6, 28}, {7, 4}}},
  };
  for (const auto& c : cases) {
    const int v = before[c.y * 96 + c.x];
    float sum = 0.0f, weights = 0.0f;
    for (const auto& term : c.terms) {
      sum += term.weight * wdr.MappingTable(term.block)[v];
      weights += term.weight;
    }
    const int expected = static_cast<int>(sum / weights);
    EXPECT_NEAR(buffer[c.y * 96 + c.x], expected, 1) << c.region << " at " << c.x << ", " << c.y;
  }
  // The bands really do give different mappings.
  EXPECT_GT(std::abs(wdr.MappingTable(0)[60] - wdr.MappingTable(8)[60]), 20.0f);
}

TEST(WdrTest, UniformGreyStaysUniform) {
  for (int grey : {0, 37, 128, 255}) {
    Wdr wdr;
    ASSERT_TRUE(wdr.Init(640, 360));
    std::vector<unsigned char> rgb(640 * 360 * 3, static_cast<unsigned char>(grey));
    ASSERT_TRUE(wdr.Apply_RGB(rgb.data(), 60));
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [&](unsigned char b) { return b == rgb[0]; }))
        << "grey " << grey;
  }
}

TEST(WdrTest, FullStrengthMappingIsCloseToIdentity) {
  const cv::Mat rgb = Astronaut(1280, 720, CV_8UC3);
  Wdr wdr;
  ASSERT_TRUE(wdr.Init(rgb.cols, rgb.rows));
  cv::Mat image = rgb.clone();
  ASSERT_TRUE(wdr.Apply_RGB(image.data, 255));
  for (int k = 0; k < wdr.BlocksAcross() * wdr.BlocksDown(); ++k) {
    const auto map = wdr.MappingTable(k);
    for (int v = 0; v < 256; ++v) ASSERT_NEAR(map[v], v * 255.0f / 256.0f, 1.0f) << "block " << k << " v " << v;
  }
}

TEST(WdrTest, ThreadedPassesEqualSingleThreadPasses) {
  ThreadCountGuard guard;
  struct Size {
    int width, height;
  };
  // Full HD, the 360 working size, an odd width, and one narrower than the thread count.
  const Size sizes[] = {{1920, 1024}, {1760, 880}, {333, 250}, {40, 24}};
  for (const auto& size : sizes) {
    const cv::Mat grey = Astronaut(size.width, size.height, CV_8UC1);
    const cv::Mat rgb = Astronaut(size.width, size.height, CV_8UC3);
    for (int threads : {1, 3, 15, 64}) {
      Wdr single, threaded;
      numThread.store(threads);
      ASSERT_TRUE(single.Init(size.width, size.height));
      ASSERT_TRUE(threaded.Init(size.width, size.height));
      // Apply_RGB sets the strength that the V-buffer steps then use.
      cv::Mat scratch = rgb.clone();
      ASSERT_TRUE(single.Apply_RGB(scratch.data, 90));
      scratch = rgb.clone();
      ASSERT_TRUE(threaded.Apply_RGB(scratch.data, 90));

      std::copy(grey.datastart, grey.dataend, single.VBuffer().begin());
      std::copy(grey.datastart, grey.dataend, threaded.VBuffer().begin());
      single.UpdateMappingTable_SingleThread();
      single.UpdateVBufferCenter_SingleThread();
      single.UpdateVBufferEdge_SingleThread();
      single.UpdateVBufferCorner_SingleThread();
      ASSERT_TRUE(threaded.DoWDR());
      const auto a = single.VBuffer(), b = threaded.VBuffer();
      ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin()))
          << size.width << " x " << size.height << " on " << threads << " threads";
    }
  }
}

TEST(WdrTest, WholeFilterGivesTheSameBytesOnAnyThreadCount) {
  ThreadCountGuard guard;
  const cv::Mat rgb = Astronaut(1760, 880, CV_8UC3);
  std::vector<cv::Mat> results;
  for (int threads : {1, 7, 64}) {
    numThread.store(threads);
    Wdr wdr;
    numThread.store(threads);
    ASSERT_TRUE(wdr.Init(rgb.cols, rgb.rows));
    cv::Mat image = rgb.clone();
    ASSERT_TRUE(wdr.Apply_RGB(image.data, 40));
    results.push_back(image);
  }
  EXPECT_GT(cv::norm(results[0], rgb, cv::NORM_L1), 0.0) << "the filter changed nothing";
  for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(cv::norm(results[0], results[i], cv::NORM_INF), 0.0);
}

TEST(WdrTest, RefusesWorkWithoutValidSize) {
  const std::string message = "[WDR] Please set valid image size.\n";
  auto apply = [](Wdr& wdr, std::vector<unsigned char>& rgb) {
    testing::internal::CaptureStdout();
    const bool done = wdr.Apply_RGB(rgb.data(), 0);
    return std::make_pair(done, testing::internal::GetCapturedStdout());
  };
  const std::vector<unsigned char> original = GreyRgb({0, 10, 0, 0, 0, 0, 0, 200});
  auto rgb = original;

  Wdr never_initialised;
  EXPECT_EQ(apply(never_initialised, rgb), std::make_pair(false, message));
  EXPECT_FALSE(never_initialised.DoWDR());

  CapturingLogSink sink;
  SetLogSink(&sink);
  const std::pair<int, int> refused[] = {{0, 2}, {4, 0}, {-4, 2}, {-4, -2}, {INT_MAX / 2, 4}};
  for (const auto& [width, height] : refused) {
    Wdr wdr;
    ASSERT_TRUE(wdr.Init(4, 2));
    EXPECT_FALSE(wdr.Init(width, height)) << width << " x " << height;
    EXPECT_FALSE(wdr.IsInitialized());
    EXPECT_EQ(wdr.Width(), 0);
    EXPECT_EQ(apply(wdr, rgb), std::make_pair(false, message)) << width << " x " << height;
  }
  EXPECT_TRUE(sink.Contains("[WDR] refused image size -4 x -2"));
  SetLogSink(nullptr);

  Wdr released;
  ASSERT_TRUE(released.Init(4, 2));
  released.Release();
  EXPECT_EQ(apply(released, rgb), std::make_pair(false, message));

  // Freeing only the V buffer or the block arrays leaves nothing to work on either.
  Wdr no_v_buffer;
  ASSERT_TRUE(no_v_buffer.Init(4, 2));
  no_v_buffer.ReleaseVBuffer();
  EXPECT_TRUE(no_v_buffer.VBuffer().empty());
  EXPECT_EQ(apply(no_v_buffer, rgb), std::make_pair(false, message));
  Wdr no_blocks;
  ASSERT_TRUE(no_blocks.Init(4, 2));
  no_blocks.ReleaseBlockResource();
  EXPECT_EQ(apply(no_blocks, rgb), std::make_pair(false, message));
  no_blocks.UpdateVBufferCenter_MultiThread();
  no_blocks.UpdateMappingTable();
  EXPECT_EQ(rgb, original);

  Wdr wdr;
  ASSERT_TRUE(wdr.Init(4, 2));
  EXPECT_FALSE(wdr.Apply_RGB(nullptr, 0));
  // Re-initialising after a refusal brings the filter back.
  ASSERT_TRUE(no_blocks.Init(4, 2));
  EXPECT_EQ(apply(no_blocks, rgb).first, true);
}

TEST(WdrTest, StepsCalledOutOfTurnStayInsideTheImage) {
  CapturingLogSink sink;
  SetLogSink(&sink);
  Wdr wdr;
  ASSERT_TRUE(wdr.Init(96, 48));
  std::fill(wdr.VBuffer().begin(), wdr.VBuffer().end(), 77);
  // Blocks that do not start on the grid or reach past the image are refused.
  wdr.ComputeMappingTable_Block(-1, 0);
  wdr.ComputeMappingTable_Block(80, 2);
  wdr.ComputeMappingTable_Block(40 * 96, 6);
  wdr.ComputeMappingTable_Block(0, 9);
  EXPECT_TRUE(sink.Contains("[WDR] refused block 2 at pixel offset 80"));
  SetLogSink(nullptr);
  // Ranges are held to their regions; the V copy steps have no HSV image outside Apply_RGB.
  wdr.UpdateMappingTable_Range({-5, -5}, {50, 50});
  wdr.UpdateVBufferCenter_Range({-100, -100}, {1000, 1000});
  wdr.SetLightnessToVBuffer_Range({0, 0}, {95, 47});
  wdr.UpdateLightnessFromVBuffer();
  // A pass started twice is joined before it starts again, and the destructor joins the rest.
  wdr.UpdateVBufferEdge_MultiThread();
  wdr.UpdateVBufferEdge_MultiThread();
  wdr.UpdateVBufferCorner_MultiThread();
}

}  // namespace
