// Image loading: RGB to NV12 conversion and the icon, logo and name-tag slots, from PNG files
// written by the test.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "LayoutHandler/LayoutImageCodec.h"
#include "LayoutTestSupport.h"

namespace {

struct Yuv {
  int y, u, v;
};

// NV12 of a `width` x 2 image whose pixels all have one colour; Y and U,V at column `col`.
Yuv ConvertSolid(int width, cv::Vec3b rgb, int col) {
  // Channel 0 is red here, the order the converter reads; the PNG helpers below use OpenCV's BGR
  // order instead.
  cv::Mat image(2, width, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2]));
  // Two rows of luma plus one row of interleaved chroma make width * 3 bytes.
  std::vector<uint8_t> nv12(static_cast<size_t>(width) * 3);
  Rgb2NV12_useSSE(image.ptr<uint8_t>(), width, 2, nv12.data());
  // Chroma starts after both luma rows, and each U,V pair serves two columns, so an odd column is
  // rounded down to its pair. For width 16 and column 6, U is byte 38 and V byte 39.
  const int uv = width * 2 + (col & ~1);
  return {nv12[col], nv12[uv], nv12[uv + 1]};
}

// In a solid image averaging a block and taking one pixel give the same colour, so both rules must
// produce identical bytes. Black at 16 and white at 235 pin the limited luma range, and grey tones
// have neutral chroma of 128.
TEST(Rgb2NV12, StudioRangeColoursUnderBothRules) {
  struct Case {
    const char* name;
    cv::Vec3b rgb;
    Yuv expected;
  };
  const Case cases[] = {
      {"white", {255, 255, 255}, {235, 128, 128}},
      {"black", {0, 0, 0}, {16, 128, 128}},
      {"red", {255, 0, 0}, {82, 90, 240}},
  };
  for (const Case& c : cases) {
    for (int col : {0, 6, 8, 14}) {  // 16 wide: 0..7 fixed point, 8..15 floating point
      SCOPED_TRACE(testing::Message() << c.name << " column " << col);
      const Yuv got = ConvertSolid(16, c.rgb, col);
      EXPECT_EQ(got.y, c.expected.y);
      EXPECT_EQ(got.u, c.expected.u);
      EXPECT_EQ(got.v, c.expected.v);
    }
  }
}

TEST(Rgb2NV12, FixedPointAveragesBlocksFloatingPointTakesTheTopLeftPixel) {
  // Every 2 x 2 block: top-left red, the other three black.
  cv::Mat image(2, 16, CV_8UC3, cv::Scalar(0, 0, 0));
  for (int x = 0; x < 16; x += 2) image.at<cv::Vec3b>(0, x) = {255, 0, 0};
  std::vector<uint8_t> nv12(16 * 3);
  Rgb2NV12_useSSE(image.ptr<uint8_t>(), 16, 2, nv12.data());
  // The chroma row follows 2 * 16 luma bytes; its index equals the even column it belongs to, so
  // uv[8] is the first pair under the floating-point rule.
  const uint8_t* uv = nv12.data() + 32;
  // Floating-point columns: the red pixel's own chroma.
  EXPECT_EQ(uv[8], 90);
  EXPECT_EQ(uv[9], 240);
  // Fixed-point columns: the block's mean is a quarter red.
  EXPECT_NEAR(uv[0], 128 - (128 - 90) / 4, 1);
  EXPECT_NEAR(uv[1], 128 + (240 - 128) / 4, 1);
  // Luma is kept per pixel under either rule: the red pixel reads 82 and the black one below it
  // 16.
  EXPECT_EQ(nv12[0], 82);
  EXPECT_EQ(nv12[16], 16);
}

// In an image 16 wide, columns 0..7 are averaged; at width 8 the same columns are not. Averaging
// here would give a U of about 119 instead of 90.
TEST(Rgb2NV12, NarrowImagesUseFloatingPointThroughout) {
  cv::Mat image(2, 8, CV_8UC3, cv::Scalar(0, 0, 0));
  image.at<cv::Vec3b>(0, 0) = {255, 0, 0};
  std::vector<uint8_t> nv12(8 * 3);
  Rgb2NV12_useSSE(image.ptr<uint8_t>(), 8, 2, nv12.data());
  EXPECT_EQ(nv12[16], 90);  // block chroma = the top-left pixel, no averaging
  EXPECT_EQ(nv12[17], 240);
}

// Gives each test a directory of its own and a handler already initialised for a panorama. The
// helpers write real PNG files there, so the loaders run through file lookup, decoding, scaling
// and conversion. Tests that need other scales call Init again themselves.
class LayoutImagesTest : public LayoutHandlerTest {
 protected:
  void SetUp() override {
    LayoutHandlerTest::SetUp();
    // Process id and test name keep tests running in parallel apart, since several of them write
    // files with the same name, such as voice.png.
    dir_ = std::filesystem::temp_directory_path() / ("layout_images_" + std::to_string(getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // cv::imwrite does not create directories, so this must come before the first picture is
    // written.
    std::filesystem::create_directories(dir_);
    InitPanorama360();  // output and edit scale 0.5
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    LayoutHandlerTest::TearDown();
  }

  std::string Png(const std::string& name, const cv::Mat& image) {
    const std::string path = (dir_ / (name + ".png")).string();
    // A non-fatal check, because the ASSERT macros need a function that returns void. After a
    // failed write the path is still returned and the load that follows fails too.
    EXPECT_TRUE(cv::imwrite(path, image));
    return path;
  }
  // BGRA picture of one colour and alpha.
  std::string Icon(const std::string& name, int w, int h, int alpha = 128) {
    // cv::Mat takes rows before columns, hence h before w.
    return Png(name, cv::Mat(h, w, CV_8UC4, cv::Scalar(255, 255, 255, alpha)));
  }
  std::string Missing() const { return (dir_ / "missing.png").string(); }

  std::filesystem::path dir_;
};

// The stored size follows the layout scale, not the picture: a 100-pixel and a 30-pixel source
// both end up 40 wide. Alpha is kept in a separate plane with one byte per pixel and must pass
// through the resize unchanged.
TEST_F(LayoutImagesTest, IconsLoadAtTheirScaledSizesWithAlpha) {
  ASSERT_TRUE(handler_.SetVoiceIndicatorIcon(Icon("voice", 100, 100)));
  const LayoutImage& voice = handler_.images().voice_indicator;
  ASSERT_FALSE(voice.empty());
  EXPECT_EQ(voice.size.x, 40);
  EXPECT_EQ(voice.size.y, 40);
  EXPECT_EQ(voice.nv12[0], 235);
  // The first chroma byte, right after the 40 x 40 luma plane; white has neutral chroma.
  EXPECT_EQ(voice.nv12[40 * 40], 128);
  for (int i = 0; i < 40 * 40; ++i) ASSERT_EQ(voice.alpha[i], 128) << i;
  // The pixel buffer has to start on a 4096-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(voice.nv12.get()) % 4096, 0u);
  EXPECT_TRUE(sink_.Contains("[Voice Indicator Icon] File loaded: "));

  ASSERT_TRUE(handler_.SetAnchorPointSymbol(Icon("anchor", 20, 20)));
  EXPECT_EQ(handler_.images().anchor_point.size.x, 18);
  ASSERT_TRUE(handler_.SetIgnoreIcon(Png("rgb", cv::Mat(30, 30, CV_8UC3, cv::Scalar(0, 0, 0)))));
  const LayoutImage& ignore = handler_.images().ignore;
  EXPECT_EQ(ignore.size.x, 40);
  EXPECT_EQ(ignore.nv12[0], 16);
  for (int i = 0; i < 40 * 40; ++i) ASSERT_EQ(ignore.alpha[i], 255) << i;  // no alpha: opaque
}

// The first Init gives an edit scale of 40 / 3840, at which an icon shrinks to nothing. The second
// is refused and leaves the earlier settings in force, so the same load fails again for the same
// reason and the message is counted twice.
TEST_F(LayoutImagesTest, ScalesThatGiveNoUsableIconSizeAreRefused) {
  const std::string path = Icon("voice", 100, 100);
  handler_.Init(true, 3840, 640, 1920, 1080, 40, 10, false);  // edit scale 1/96: a 0-pixel icon
  EXPECT_FALSE(handler_.SetVoiceIndicatorIcon(path));
  // A panorama 2 pixels wide (scale 960) is refused at Init, so no such icon size can come up.
  handler_.Init(true, 2, 640, 1920, 1080, 1920, 320, false);
  EXPECT_EQ(handler_.panorama_width(), 3840);
  EXPECT_FALSE(handler_.SetVoiceIndicatorIcon(path));
  EXPECT_EQ(CountLines("[Voice Indicator Icon] Invalid input image.\n"), 2);
  EXPECT_TRUE(handler_.images().voice_indicator.empty());
  EXPECT_FALSE(handler_.SetNameTagBackground(Icon("tag", 30, 10), 0));  // a 2 x 0 edit tag
}

// One picture fills two slots, each with its own scale: 1920 / 3840 = 0.5 gives 40 pixels and 960
// / 3840 = 0.25 gives 20.
TEST_F(LayoutImagesTest, PinIconLoadsDisplayAndEditSizes) {
  handler_.Init(true, 3840, 640, 1920, 1080, 960, 160, false);  // output 0.5, edit 0.25
  ASSERT_TRUE(handler_.SetPinIcon(Icon("pin", 64, 64)));
  EXPECT_EQ(handler_.images().display_pin.size.x, 40);
  EXPECT_EQ(handler_.images().edit_pin.size.x, 20);
  EXPECT_EQ(handler_.images().edit_pin.size.y, 20);
}

TEST_F(LayoutImagesTest, FailedLoadsKeepThePreviousImageAndLogWhy) {
  ASSERT_TRUE(handler_.SetVoiceIndicatorIcon(Icon("voice", 100, 100)));
  // The buffer's address is compared later, so a failed load may neither free the old image nor
  // replace it with an equal copy.
  const uint8_t* before = handler_.images().voice_indicator.nv12.get();

  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(dir_ / "text.png") << "not an image";
  const std::string gray = Png("gray", cv::Mat(10, 10, CV_8UC1, cv::Scalar(7)));
  struct Case {
    std::string path;
    const char* message;
  };
  // The two oversized pictures are each one pixel over one limit, so width and height are tested
  // separately. The text file has a .png name but cannot be decoded, and the gray one decodes to a
  // single channel, which is refused. An empty path is reported like a missing file.
  const Case cases[] = {
      {Missing(), "[Voice Indicator Icon] File does not exist: "},
      {Icon("wide", 1921, 100), "Image size (1921, 100) exceeds limit. Max width is 1920 and max height is 1080.\n"},
      {Icon("tall", 100, 1081), "Image size (100, 1081) exceeds limit."},
      {(dir_ / "text.png").string(), "[Voice Indicator Icon] Invalid input image.\n"},
      {gray, "[Voice Indicator Icon] Invalid input image.\n"},
      {"", "[Voice Indicator Icon] File does not exist: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(handler_.SetVoiceIndicatorIcon(c.path));
    EXPECT_TRUE(sink_.Contains(c.message));
    EXPECT_EQ(handler_.images().voice_indicator.nv12.get(), before);
    EXPECT_EQ(handler_.images().voice_indicator.size.x, 40);
  }
}

// NV12 shares one chroma pair among 2 x 2 pixels, so 101 x 51 loses its last column and row and
// becomes 100 x 50. Unlike the icons, the logo is not scaled.
TEST_F(LayoutImagesTest, LogoIsCroppedToEvenSizeAndLimited) {
  ASSERT_TRUE(handler_.SetDefaultLogo(Png("logo", cv::Mat(51, 101, CV_8UC3, cv::Scalar(255, 255, 255)))));
  const LayoutImage& logo = handler_.images().default_logo;
  EXPECT_EQ(logo.size.x, 100);
  EXPECT_EQ(logo.size.y, 50);
  // The last luma byte and, below, the last chroma byte of the 7500 in the buffer, so the whole
  // picture was converted.
  EXPECT_EQ(logo.nv12[100 * 50 - 1], 235);
  EXPECT_EQ(logo.nv12[100 * 50 * 3 / 2 - 1], 128);
  EXPECT_TRUE(sink_.Contains("[Default Logo] File loaded: "));

  EXPECT_FALSE(handler_.SetDefaultLogo(Png("big", cv::Mat(100, 1922, CV_8UC3, cv::Scalar(0, 0, 0)))));
  EXPECT_TRUE(sink_.Contains(
      "[Default Logo] image size (1922, 100) exceeds limit. Max width is 1920 and max height is 1080.\n"));
  EXPECT_FALSE(handler_.SetLookupFilterTexture(Missing()));
  EXPECT_TRUE(sink_.Contains("[Lookup Texture] File does not exist: " + Missing()));
  // The refused logo and the failed texture load left the first logo in place.
  EXPECT_EQ(handler_.images().default_logo.size.x, 100);

  // The frame's logo render set reads the loaded logo.
  ASSERT_TRUE(handler_.SetLookupFilterTexture(Png("lut", cv::Mat(4, 8, CV_8UC3, cv::Scalar(0, 0, 0)))));
  EXPECT_EQ(handler_.images().lookup_texture.size.x, 8);
}

TEST_F(LayoutImagesTest, BannerDragIconSizeRulesAndRectangle) {
  handler_.Init(false, 960, 540, 1280, 720, 480, 270, false);  // edit scale 0.5, band height 160
  const std::string path = Png("drag", [] {
    cv::Mat m(40, 40, CV_8UC4, cv::Scalar(0, 0, 255, 255));  // red
    m(cv::Rect(20, 0, 20, 40)).setTo(cv::Scalar(255, 0, 0, 255));  // right half blue
    return m;
  }());
  // 19 and 201 fail in either direction. The last pair stays below 201 but is one pixel taller
  // than the band of 160.
  for (auto [w, h] : {std::pair{19, 50}, {50, 201}, {50, 19}, {201, 50}, {50, 161}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    EXPECT_FALSE(handler_.SetBannerDragIcon(path, w, h, 6));
  }
  EXPECT_EQ(CountLines("[Banner Drag Icon] Invalid icon size.\n"), 5);
  EXPECT_FALSE(handler_.SetBannerDragIcon(Missing(), 40, 40, 6));
  EXPECT_TRUE(sink_.Contains("[Banner Drag Icon] File does not exist: "));

  // At edit scale 0.5 a width of 41 gives 20.5, stored as 20, and a height of 60 gives 30.
  ASSERT_TRUE(handler_.SetBannerDragIcon(path, 41, 60, 6));
  const LayoutImage& icon = handler_.images().banner_drag;
  const LayoutImage& mirrored = handler_.images().banner_drag_mirrored;
  EXPECT_EQ(icon.size.x, 20);
  EXPECT_EQ(icon.size.y, 30);
  EXPECT_EQ(mirrored.size.x, 20);
  // The mirrored row starts with the original's last pixel. The next check shows that the two ends
  // differ, without which an unmirrored copy would pass as well.
  EXPECT_EQ(icon.nv12[0], mirrored.nv12[19]);
  EXPECT_NE(icon.nv12[0], icon.nv12[19]);
  // The requested width is kept as given, not as rounded for the stored image.
  EXPECT_EQ(handler_.banner_drag_icon_given_size().x, 41);

  // In edit coordinates the band covers y 50 to 130, so a 30-pixel icon at its bottom starts at
  // 100. Corner 2 is the bottom left; corner 4 is the bottom right, where x is 480 - 20 = 460.
  handler_.SetSrcYOffset(100);  // band (0, 100, 960, 160)
  rect r;
  ASSERT_TRUE(handler_.GetBannerDragIconRect(&r, 2));
  ExpectRect(r, 0, 50 + 80 - 30, 20, 30, -1);
  ASSERT_TRUE(handler_.GetBannerDragIconRect(&r, 4));
  ExpectRect(r, 480 - 20, 100, 20, 30, -1);
}

// One picture is stored in four sizes under its type index. The tall forms double the height, 50
// to 100 and 100 to 200, and leave the alpha as it was. Loading type 1 leaves type 0 empty, and
// type 3 is refused.
TEST_F(LayoutImagesTest, NameTagBackgroundsAndCanvases) {
  const std::string path = Icon("tag", 300, 100, 200);
  EXPECT_FALSE(handler_.SetNameTagBackground(path, 3));
  EXPECT_TRUE(sink_.Contains("[Tag Background] Invalid input image.\n"));
  EXPECT_FALSE(handler_.SetNameTagBackground(Missing(), 0));
  EXPECT_TRUE(sink_.Contains("[Tag Background] File does not exist: "));

  ASSERT_TRUE(handler_.SetNameTagBackground(path, 1));
  const auto& tags = handler_.images().name_tag_backgrounds[1];
  using H = BufferLayoutHandler;
  EXPECT_EQ(tags[H::kTagEdit].size.x, 150);
  EXPECT_EQ(tags[H::kTagEdit].size.y, 50);
  EXPECT_EQ(tags[H::kTagDisplay].size.x, 300);
  EXPECT_EQ(tags[H::kTagDisplay].size.y, 100);
  EXPECT_EQ(tags[H::kTagTallEdit].size.y, 100);
  EXPECT_EQ(tags[H::kTagTallDisplay].size.y, 200);
  EXPECT_EQ(tags[H::kTagTallDisplay].alpha[0], 200);
  EXPECT_TRUE(handler_.images().name_tag_backgrounds[0][H::kTagEdit].empty());
  EXPECT_EQ(handler_.images().edit_text_canvas.size.x, 500);
  EXPECT_EQ(handler_.images().edit_text_canvas.size.y, 120);
  EXPECT_EQ(handler_.images().display_text_canvas.size.x, 1000);

  // Another camera: the tags grow, and so must the canvas they are drawn through.
  handler_.Init(true, 1920, 640, 1920, 1080, 1920, 320, false);
  // The edit scale is now 1920 / 1920 = 1, twice the earlier one, so the tall edit tag is 200 high
  // and would no longer fit a canvas of 120. The reference taken above still names the same slot.
  ASSERT_TRUE(handler_.SetNameTagBackground(path, 1));
  EXPECT_EQ(tags[H::kTagTallEdit].size.y, 200);
  EXPECT_EQ(handler_.images().edit_text_canvas.size.y, 240);
  EXPECT_EQ(handler_.images().edit_text_canvas.size.x, 1000);
}

TEST_F(LayoutImagesTest, ReInitializeEmptiesEverySlot) {
  ASSERT_TRUE(handler_.SetVoiceIndicatorIcon(Icon("voice", 100, 100)));
  ASSERT_TRUE(handler_.SetPinIcon(Icon("pin", 100, 100)));
  ASSERT_TRUE(handler_.SetDefaultLogo(Png("logo", cv::Mat(20, 20, CV_8UC3, cv::Scalar(1, 2, 3)))));
  ASSERT_TRUE(handler_.SetNameTagBackground(Icon("tag", 30, 10), 0));
  // Icons were made for the old scales, so a new size drops them and the caller has to load them
  // again. The handler itself is ready for use straight away.
  handler_.ReInit(true, 3840, 640, 1280, 720, 1280, 320, false);
  const auto& images = handler_.images();
  EXPECT_TRUE(images.voice_indicator.empty());
  EXPECT_TRUE(images.display_pin.empty());
  EXPECT_TRUE(images.edit_pin.empty());
  EXPECT_TRUE(images.default_logo.empty());
  EXPECT_EQ(images.default_logo.size.x, 0);
  EXPECT_TRUE(images.name_tag_backgrounds[0][0].empty());
  EXPECT_TRUE(images.edit_text_canvas.empty());
  EXPECT_TRUE(handler_.initialized());
  EXPECT_EQ(handler_.output_width(), 1280);
}

}  // namespace
