#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "JpegSupport.h"
#include "capture/MjpegDecoder.h"

namespace {

cv::Mat Fixture(int width, int height) {
  cv::Mat picture = cv::imread(CORVALLE_DATA_DIR "/fixtures/astronaut.png", cv::IMREAD_COLOR);
  EXPECT_FALSE(picture.empty());
  cv::resize(picture, picture, {width, height}, 0, 0, cv::INTER_AREA);
  return picture;
}

// Full-range YCbCr of the decoded picture, as the JPEG holds it, with chroma averaged over each
// 2 x 2 block: what an NV12 frame of the same picture should hold.
struct Reference {
  cv::Mat y, cb, cr;
};

Reference ReferenceOf(const std::vector<std::uint8_t>& jpeg) {
  cv::Mat bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  cv::Mat ycrcb;
  cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::Mat channels[3];
  cv::split(ycrcb, channels);
  Reference reference{channels[0], {}, {}};
  cv::resize(channels[2], reference.cb, {bgr.cols / 2, bgr.rows / 2}, 0, 0, cv::INTER_AREA);
  cv::resize(channels[1], reference.cr, {bgr.cols / 2, bgr.rows / 2}, 0, 0, cv::INTER_AREA);
  return reference;
}

}  // namespace

TEST(MjpegDecoder, BothSubsamplingsMatchTheReference) {
  for (int subsamp : {TJSAMP_420, TJSAMP_422}) {
    const cv::Mat picture = Fixture(640, 360);
    const auto jpeg = sample::EncodeJpeg(picture, subsamp);
    auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, 640, 360);
    MjpegDecoder decoder;
    ASSERT_EQ(decoder.decode(jpeg, *frame), MjpegDecoder::Result::Decoded);
    const Reference reference = ReferenceOf(jpeg);
    // The reference goes through RGB and back, which costs up to a level or two of rounding.
    double lumaError = 0, chromaError = 0;
    int lumaFar = 0;
    for (int row = 0; row < 360; ++row) {
      const std::uint8_t* y = frame->plane(0).data() + row * frame->stride();
      for (int x = 0; x < 640; ++x) {
        const int difference = std::abs(y[x] - reference.y.at<std::uint8_t>(row, x));
        lumaError += difference;
        lumaFar += difference > 2;
      }
    }
    for (int row = 0; row < 180; ++row) {
      const std::uint8_t* uv = frame->plane(1).data() + row * frame->stride();
      for (int x = 0; x < 320; ++x) {
        chromaError += std::abs(uv[2 * x] - reference.cb.at<std::uint8_t>(row, x));
        chromaError += std::abs(uv[2 * x + 1] - reference.cr.at<std::uint8_t>(row, x));
      }
    }
    EXPECT_LT(lumaError / (640 * 360), 1.0) << "subsampling " << subsamp;
    EXPECT_LT(lumaFar, 640 * 360 / 100) << "subsampling " << subsamp;
    EXPECT_LT(chromaError / (2 * 320 * 180), 1.0) << "subsampling " << subsamp;
  }
}

TEST(MjpegDecoder, RefusesDamagedAndMismatchedFrames) {
  const auto jpeg = sample::EncodeJpeg(Fixture(320, 240), TJSAMP_422);
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, 320, 240);
  auto other = PixelBuffer::Create(PixelFormat::NV12FullRange, 640, 480);
  auto bgra = PixelBuffer::Create(PixelFormat::BGRA, 320, 240);
  std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  std::vector<std::uint8_t> scrambled = jpeg;
  for (std::size_t i = scrambled.size() / 3; i < scrambled.size() / 3 + 400; ++i) scrambled[i] = 0xFF;
  const std::vector<std::uint8_t> notJpeg(5000, 0x42);
  MjpegDecoder decoder;
  EXPECT_EQ(decoder.decode(truncated, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode(scrambled, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode(notJpeg, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode({}, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode(jpeg, *other), MjpegDecoder::Result::WrongSize);
  EXPECT_EQ(decoder.decode(jpeg, *bgra), MjpegDecoder::Result::Unsupported);
  EXPECT_EQ(decoder.decode(jpeg, *frame), MjpegDecoder::Result::Decoded);  // still usable after errors
}
