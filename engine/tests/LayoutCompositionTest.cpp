// Pictures composed by the layout handler: the frame's pictures, the loaded icons and the
// frame's name tags reach the drawing passes.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "LayoutTestSupport.h"
#include "Nv12TestPicture.h"

namespace {

class LayoutCompositionTest : public LayoutHandlerTest {
 protected:
  // 360-degree 2560 x 640 panorama into 1280 x 720 (output scale 0.5, vertical factor 1).
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    handler_.Init(true, 2560, 640, 1280, 720, 1280, 320, false);
    for (int y = 0; y < 640; ++y)
      for (int x = 0; x < 2560; ++x) panorama_.Y(x, y) = static_cast<uint8_t>(20 + (x * 3 + y) % 200);
  }

  std::string WritePng(const std::string& name, const cv::Scalar& bgr) {
    // Per process: the presets' test runs may share the temporary folder.
    const std::string path =
        (std::filesystem::path(testing::TempDir()) / (std::to_string(getpid()) + "_" + name)).string();
    cv::imwrite(path, cv::Mat(16, 16, CV_8UC3, bgr));
    written_.push_back(path);
    return path;
  }

  void TearDown() override {
    for (const std::string& path : written_) std::filesystem::remove(path);
    LayoutHandlerTest::TearDown();
  }

  std::vector<std::string> written_;

  Nv12TestPicture panorama_{2560, 640, 0, 90, 160};
  Nv12TestPicture output_{1280, 720, 7, 7, 7};
};

TEST_F(LayoutCompositionTest, PairsOfTheFrameAreScaledAndDecoratedFromItsPictures) {
  handler_.SetDisplayMode(99);  // a mode without a layout: only the pair below is drawn
  ASSERT_TRUE(handler_.SetPinIcon(WritePng("pin.png", {0, 0, 255})));  // red: Y 82
  ASSERT_TRUE(handler_.SetNameTagBackground(WritePng("tag.png", {50, 50, 50}), 0));
  handler_.EnableNameTag(true);
  handler_.AddNameTag(5, "Ann", "", "");

  handler_.DoBufferLayout(panorama_.data(), output_.data(), true);
  EXPECT_EQ(output_.Y(640, 360), 0);  // cleared to black
  EXPECT_EQ(output_.U(640, 360), 128);

  // A pair across the seam at scale 1, with the pin icon and a display-view name tag.
  handler_.frame().fit.LayoutRect({2400, 0, 320, 640, 5}, {0, 0, 320, 640, -1}, 0, false, 1.0f,
                                  kIconPin | (1u << kIconNameTagInsideShift), 5, 0);
  handler_.DrawLayout(kDisplayView, 1);

  for (int y = 100; y < 560; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(output_.Y(x, y), panorama_.Y((2400 + x) % 2560, y)) << x << "," << y;
  EXPECT_EQ(output_.U(0, 300), 90);
  EXPECT_EQ(output_.Y(320, 300), 0);
  // The 40 x 40 display pin inside the top-right corner.
  EXPECT_EQ(output_.Y(300, 20), 82);
  EXPECT_EQ(output_.Y(270, 20), panorama_.Y((2400 + 270) % 2560, 20));
  // The name band darkens the bottom-left corner.
  EXPECT_EQ(output_.Y(2, 639), panorama_.Y(2402, 639) / 2);
}

TEST_F(LayoutCompositionTest, ListsWithoutAPictureDrawNothing) {
  handler_.SetDisplayMode(99);
  handler_.DoBufferLayout(nullptr, output_.data(), true);  // no input frame, no default logo
  handler_.frame().fit.LayoutRect({0, 0, 320, 640, 1}, {0, 0, 320, 640, -1}, 0, true, 1.0f, 0, -1, 0);
  handler_.DrawLayout(kDisplayView, 1);
  handler_.DrawLayout(kDisplayView, 2);
  handler_.DrawLayout(kEditView, 1);
  EXPECT_EQ(output_.Y(100, 300), 0);
  EXPECT_NE(output_.Y(2, 300), 0);  // the border is still drawn
}

// Compose mode from base x 1000: the banner halves the panorama and runs across the seam, and
// the edit view shows the same pixels with the rect's border.
TEST_F(LayoutCompositionTest, ComposeFrameAndEditViewAreContinuousAcrossTheSeam) {
  handler_.SetBasePositionSrcXOffset(1000);
  handler_.SetRects({}, {rect{1500, 100, 200, 300, 3}});
  handler_.DoBufferLayout(panorama_.data(), output_.data(), true);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 1280; ++x)
      ASSERT_EQ(output_.Y(x, y), panorama_.Y((1000 + 2 * x) % 2560, 2 * y)) << x << "," << y;

  Nv12TestPicture edit(1280, 320, 7, 7, 7);
  handler_.SetSrcToSubwindow(panorama_.data(), 2560, 640, edit.data(), 1280, 320, true);
  // The rect lands at edit x (1500 - 1000) / 2 = 250, y 50, 100 x 150, bordered 6 pixels wide.
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 1280; ++x) {
      const bool border = y >= 50 && y < 200 && ((x >= 250 && x < 256) || (x >= 344 && x < 350));
      if (border) {
        ASSERT_EQ(edit.Y(x, y), 149) << x << "," << y;
      } else if (y > 56 && y < 194) {
        ASSERT_EQ(edit.Y(x, y), panorama_.Y((1000 + 2 * x) % 2560, 2 * y)) << x << "," << y;
      }
    }
  EXPECT_EQ(edit.U(252, 100), 43);
}

}  // namespace
