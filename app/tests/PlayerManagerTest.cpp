/*
 * Checks the way from files to the vision service: colour conversion into NV12 buffers, the player
 * that opens clips and image lists, and the camera manager's switch between camera and file. Test
 * pictures are plain greys or known colours, so a delivered frame can be recognised from single
 * bytes. The player's frames are collected through its output callback while the tests advance the
 * time by hand; RunAll comes after an open, before its result is read. The last tests connect the
 * camera first and then watch which source the manager uses.
 */
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <fstream>

#include "CameraFixture.h"
#include "Manager/Converter.h"

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

std::uint8_t YAt(const PixelBuffer& b, int x, int y) { return b.plane(0)[static_cast<std::size_t>(y) * b.stride() + x]; }
// Plane 1 has one row for two picture rows, with U and V in turn. Pixel (5, 3) is in chroma row 1,
// its U at byte 4 and its V at byte 5.
std::uint8_t UAt(const PixelBuffer& b, int x, int y) {
  return b.plane(1)[static_cast<std::size_t>(y / 2) * b.stride() + (x & ~1)];
}
std::uint8_t VAt(const PixelBuffer& b, int x, int y) {
  return b.plane(1)[static_cast<std::size_t>(y / 2) * b.stride() + (x & ~1) + 1];
}

// Four channels in the order R, G, B, A, unlike the three-channel B, G, R of video frames.
cv::Mat Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return cv::Mat(h, w, CV_8UC4, cv::Scalar(r, g, b, 255));
}

// ---- Converter ----

// The buffers are marked full range, so the picture must be full range too: white is Y 255 and
// black Y 0 (studio range, 235 and 16, would wash the picture out).
TEST(ConverterTest, EveryGreyHasNeutralChromaAndTheEndsAreFullRange) {
  auto buffer = PixelBuffer::Create(PixelFormat::NV12FullRange, 2, 2);
  for (int grey = 0; grey < 256; ++grey) {
    const auto g = static_cast<std::uint8_t>(grey);
    ASSERT_TRUE(Converter::pixelBufferToImage(*buffer, Solid(2, 2, g, g, g)));
    EXPECT_EQ(UAt(*buffer, 0, 0), 128) << grey;
    EXPECT_EQ(VAt(*buffer, 0, 0), 128) << grey;
    EXPECT_EQ(YAt(*buffer, 1, 1), grey) << grey;
  }
}

TEST(ConverterTest, ColoursFollowTheFormulaAndChromaComesFromTheBlocksTopLeft) {
  cv::Mat ramp(2, 8, CV_8UC4);
  for (int x = 0; x < 8; ++x) {
    ramp.at<cv::Vec4b>(0, x) = {static_cast<std::uint8_t>(x * 36), static_cast<std::uint8_t>(255 - x * 30),
                                static_cast<std::uint8_t>(x * 20), 255};
    // The black second row tells the top-left pixel from an average: a mean over the 2 x 2 block
    // would pull the chroma towards 128 and miss the values below.
    ramp.at<cv::Vec4b>(1, x) = {0, 0, 0, 255};
  }
  auto buffer = PixelBuffer::Create(PixelFormat::NV12FullRange, 8, 2);
  ASSERT_TRUE(Converter::pixelBufferToImage(*buffer, ramp));
  for (int x = 0; x < 8; ++x) {
    const double r = x * 36, g = 255 - x * 30, b = x * 20;
    // At x = 1 the colour is (36, 225, 20), and 10.764 + 132.075 + 2.28 = 145.119 gives Y 145.
    EXPECT_EQ(YAt(*buffer, x, 0), std::lround(0.299 * r + 0.587 * g + 0.114 * b)) << x;
    if (x % 2 == 0) {
      EXPECT_EQ(UAt(*buffer, x, 0), std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b)) << x;
      EXPECT_EQ(VAt(*buffer, x, 0), std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)) << x;
    }
  }
  // Red, as JPEG's full-range YCbCr gives it; the same from a BGR video frame.
  Converter::pixelBufferToImage(*buffer, Solid(8, 2, 255, 0, 0));
  EXPECT_EQ(YAt(*buffer, 0, 0), 76);
  EXPECT_EQ(UAt(*buffer, 0, 0), 85);
  // The formula gives 128 + 127.5 = 255.5 here, which must be held at 255: rounded to 256 and cut
  // to a byte it would become 0.
  EXPECT_EQ(VAt(*buffer, 0, 0), 255);
  auto fromVideo = PixelBuffer::Create(PixelFormat::NV12FullRange, 8, 2);
  ASSERT_TRUE(Converter::pixelBufferFromBgr(*fromVideo, cv::Mat(2, 8, CV_8UC3, cv::Scalar(0, 0, 255))));
  EXPECT_EQ(YAt(*fromVideo, 0, 0), 76);
  EXPECT_EQ(UAt(*fromVideo, 0, 0), 85);
  EXPECT_EQ(VAt(*fromVideo, 0, 0), 255);
}

TEST(ConverterTest, APictureLargerThanTheBufferWritesOnlyWhatFits) {
  auto buffer = PixelBuffer::Create(PixelFormat::NV12FullRange, 4, 2);
  auto bytes = buffer->mutablePlane(0);
  // A marker value, so that bytes the conversion leaves alone can be told from the white it
  // writes.
  std::fill(bytes.begin(), bytes.end(), 7);
  ASSERT_TRUE(Converter::pixelBufferToImage(*buffer, Solid(40, 30, 255, 255, 255)));  // ASan would see an overrun
  EXPECT_EQ(YAt(*buffer, 3, 1), 255);
  EXPECT_EQ(buffer->plane(0)[4], 7);  // row padding past the width stays as it was
  // Each entry point takes its own channel count only: three channels are refused here, four by
  // the BGR one.
  EXPECT_FALSE(Converter::pixelBufferToImage(*buffer, cv::Mat(2, 2, CV_8UC3)));
  EXPECT_FALSE(Converter::pixelBufferFromBgr(*buffer, Solid(2, 2, 1, 2, 3)));
}

// ---- The player ----

class PlayerManagerTest : public CameraFixture {
 protected:
  PlayerManagerTest() {
    player = PlayerManager::create({main.get(), &scheduler, &scheduler, &Log()});
    player->setOutputBuffer([this](const std::shared_ptr<PixelBuffer>& frame) { frames.push_back(frame); });
  }

  // A clip of `count` frames, frame i a solid grey of 20 i.
  std::filesystem::path Clip(int count, int width = 64, int height = 48, double fps = 10) {
    const auto path = folder.path() / "clip.avi";
    // The writer closes the file when it leaves scope, so the returned path names a finished clip.
    cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
                           cv::Size(width, height));
    EXPECT_TRUE(writer.isOpened());
    for (int i = 0; i < count; ++i) writer.write(cv::Mat(height, width, CV_8UC3, cv::Scalar::all(20 * i)));
    return path;
  }
  std::filesystem::path Image(const std::string& name, int w, int h, int grey) {
    const auto path = folder.path() / name;
    cv::imwrite(path.string(), cv::Mat(h, w, CV_8UC3, cv::Scalar::all(grey)));
    return path;
  }
  // The clip frame a delivered frame shows, from its grey level.
  static int ClipIndex(const PixelBuffer& frame) {
    // The clip's compression is lossy, so the grey is rounded to the nearest step of 20: a level
    // of 83 still reads as frame 4. The sampled pixel needs a frame larger than 10 x 10.
    return static_cast<int>(std::lround(YAt(frame, 10, 10) / 20.0));
  }
  std::vector<int> Indices() const {
    std::vector<int> out;
    for (const auto& f : frames) out.push_back(ClipIndex(*f));
    return out;
  }

  std::vector<std::shared_ptr<PixelBuffer>> frames;
};

TEST_F(PlayerManagerTest, AVideoPlaysInOrderAtItsRateAndStepsBothWays) {
  player->openVideo(Clip(12));
  RunAll();
  ASSERT_TRUE(player->setupComplete->value());
  EXPECT_EQ(player->fileName(), "clip.avi");
  EXPECT_EQ(player->frameSize(), (FrameSize{64, 48}));
  EXPECT_FLOAT_EQ(player->frameRate(), 10);
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);
  Advance(500ms, 10ms);
  EXPECT_EQ(frames.size(), 1u);  // paused: the first picture only
  // Frame 0 has been delivered already, so playing goes on from frame 1.
  frames.clear();
  player->play();
  // At 10 frames a second 1005 ms holds ten intervals; the 5 ms over keep the tenth from falling
  // on the very end.
  Advance(1005ms, 5ms);
  EXPECT_THAT(Indices(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  EXPECT_EQ(frames.front()->width(), 64);
  EXPECT_EQ(frames.front()->height(), 48);
  EXPECT_NEAR(player->currentTime->value(), 1.0, 0.02);
  player->pause();
  frames.clear();
  Advance(500ms, 10ms);
  EXPECT_TRUE(frames.empty());
  player->stepForward();
  player->stepBackward();
  player->stepBackward();
  // Steps deliver their frame at once, with no time advanced: from 10 on to 11, the clip's last,
  // then back to 10 and 9.
  EXPECT_THAT(Indices(), ElementsAre(11, 10, 9));
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);
}

TEST_F(PlayerManagerTest, AFileThatIsNotAVideoIsRefused) {
  const auto path = folder.path() / "broken.mp4";
  std::ofstream(path) << "not a video";
  player->openVideo(path);
  RunAll();
  EXPECT_FALSE(player->setupComplete->value());
  EXPECT_FALSE(player->hasValidAsset());
  EXPECT_THAT(Errors(), Contains("Can not open the video file: " + path.string()));
  Advance(200ms);
  EXPECT_TRUE(frames.empty());
}

TEST_F(PlayerManagerTest, ImagesArePushedEveryHundredMillisecondsAndStepWithWrapAround) {
  player->openImages({Image("a.png", 8, 6, 0), Image("odd.png", 7, 6, 0), Image("b.png", 8, 6, 100),
                      Image("big.png", 10, 6, 0), folder.path() / "missing.png", Image("c.png", 8, 6, 200)});
  RunAll();
  ASSERT_TRUE(player->setupComplete->value());
  EXPECT_EQ(player->imageCount(), 3u);
  EXPECT_EQ(player->frameSize(), (FrameSize{8, 6}));
  const auto warnings = Warnings();
  // The three skipped are the two whose width is not 8 and the missing file; one bad entry does
  // not fail the list.
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [](auto& w) { return w.rfind("Skipped", 0) == 0; }), 3);
  EXPECT_EQ(player->status->value(), PlayerStatus::playing);
  Advance(1000ms, 10ms);
  EXPECT_EQ(frames.size(), 11u);  // at once, then every 100 ms
  // Time repeats the current image and does not move to the next: with an advance on each push the
  // eleventh would show b.png, grey 100.
  EXPECT_EQ(YAt(*frames.back(), 0, 0), 0);
  player->stepBackward();  // from the first to the third
  EXPECT_EQ(player->currentIndex(), 2);
  EXPECT_EQ(YAt(*player->imagePixel(), 0, 0), 200);
  player->stepForward();  // and back round to the first
  EXPECT_EQ(player->currentIndex(), 0);
  player->pause();
  frames.clear();
  Advance(500ms);
  EXPECT_TRUE(frames.empty());
  player->openImages({Image("d.png", 8, 6, 50)});  // appends
  EXPECT_EQ(player->imageCount(), 4u);
}

TEST_F(PlayerManagerTest, AListWithoutAUsableImageIsRefused) {
  // An image with odd sides is not usable even when no other image sets the size.
  player->openImages({folder.path() / "missing.png", Image("odd.png", 7, 5, 0)});
  RunAll();
  EXPECT_FALSE(player->setupComplete->value());
  EXPECT_THAT(Errors(), Contains("No image could be opened"));
  player->openImages({});
  EXPECT_EQ(player->status->value(), PlayerStatus::noFile);
}

// ---- Switching between the camera and the file ----

TEST_F(PlayerManagerTest, AReadyFileReplacesTheCameraAndItsFramesReachTheService) {
  Connect();
  // Kept from before the switch, because Service() gives the file's service afterwards.
  auto cameraService = Service();
  player->openImages({Image("a.png", 8, 6, 0), Image("b.png", 8, 6, 100)});
  RunAll();
  EXPECT_TRUE(cameraService->Released());
  EXPECT_EQ(cameraService->Count("frame"), 0);  // the first push came before the switch: dropped
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::connected);
  EXPECT_EQ(manager->cameraFormat(), (CameraFormat{8, 6, 0, 0, false}));
  EXPECT_FALSE(manager->isWatchdogRunning());
  const std::string face = (folder.path() / "cache/corvalle/face").string() + "/";
  // The preview (control size) takes the file's shape: 1280 wide, 8 x 6 gives 960 high.
  EXPECT_THAT(Service()->CallsStartingWith("setup"), ElementsAre("setup(8,6,1280,720,1280,960,8,6,false," + face + ")"));
  EXPECT_EQ(manager->controlResolution().height, 960);
  EXPECT_TRUE(manager->firstFrame());
  Service()->autoComplete = true;
  Advance(1000ms);
  // Ten pushes fall into the second; one may be missing.
  EXPECT_GE(Service()->Count("frame(8x6"), 9);
  EXPECT_THAT(Infos(), Contains(EndsWith("change isAutoDetect to: true")));
}

TEST_F(PlayerManagerTest, AFailedOpenLeavesTheRunningCameraAlone) {
  Connect();
  player->openImages({folder.path() / "missing.png"});
  RunAll();
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::connected);
  // Still the first open: the camera was neither closed for the file nor opened again.
  EXPECT_EQ(capture.log().opens, 1);
  EXPECT_TRUE(manager->isWatchdogRunning());
}

TEST_F(PlayerManagerTest, AFileThatStopsGivesTheCameraBack) {
  Connect();
  player->openImages({Image("a.png", 8, 6, 0)});
  RunAll();
  player->pause();
  // This value going false is what makes the manager return to the camera; the pause before it
  // only stops the pushes.
  player->setupComplete->setValue(false);  // the source stopped
  Advance(2100ms);
  EXPECT_EQ(capture.log().opens, 2);
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::connected);
  // The last setup must begin with the camera's size, not the file's 8 x 6; rfind from position 0
  // tests the start of the string.
  EXPECT_EQ(Service()->CallsStartingWith("setup").back().rfind("setup(4992,1248", 0), 0u);
}

}  // namespace
