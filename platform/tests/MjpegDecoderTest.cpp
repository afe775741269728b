/*
 * Checks MJPEG decoding into NV12 buffers against two independent decodes of the same bytes. A
 * test picture is resized and encoded with a chosen chroma subsampling, and the decoder fills a
 * PixelBuffer from it. One test compares the planes loosely with OpenCV's decode, another byte for
 * byte with libturbojpeg's own planes, and the last feeds in damaged data and unsuitable buffers.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "JpegSupport.h"
#include "capture/MjpegDecoder.h"

namespace {

cv::Mat Fixture(int width, int height) {
  cv::Mat picture = cv::imread(CORVALLE_DATA_DIR "/fixtures/astronaut.png", cv::IMREAD_COLOR);
  // The ASSERT macros need a function that returns void, so a missing picture is reported with
  // EXPECT here.
  EXPECT_FALSE(picture.empty());
  cv::resize(picture, picture, {width, height}, 0, 0, cv::INTER_AREA);
  return picture;
}

// Full-range YCbCr of the decoded picture, as the JPEG holds it, with chroma averaged over each
// 2 x 2 block: what an NV12 frame of the same picture should hold.
struct Reference {
  // Luma has the picture's full size; both chroma planes have half its width and half its height.
  cv::Mat y, cb, cr;
};

Reference ReferenceOf(const std::vector<std::uint8_t>& jpeg) {
  cv::Mat bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  cv::Mat ycrcb;
  cv::cvtColor(bgr, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::Mat channels[3];
  cv::split(ycrcb, channels);
  Reference reference{channels[0], {}, {}};
  // OpenCV orders the channels Y, Cr, Cb, so Cb is channel 2 and Cr is channel 1.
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
    // Counts pixels more than 2 levels off. A mean alone could hide a small patch that is badly
    // wrong, so these are held below 1 per cent, 2304 of 230400.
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
      // The second NV12 plane holds Cb and Cr bytes in turn, 320 pairs a row in 180 rows, with the
      // same stride as the luma.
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

// The frame holds the luma libturbojpeg decodes and, per 2 x 2 block, its chroma rounded up
// from the mean of the rows (4:2:2) or of the block (4:4:4), byte for byte; 362 rows end in a
// part strip and 325 pairs a row leave the vector loop a tail.
TEST(MjpegDecoder, PlanesAreThoseOfTheBareDecodeExactly) {
  for (int subsamp : {TJSAMP_420, TJSAMP_422, TJSAMP_444}) {
    SCOPED_TRACE("subsampling " + std::to_string(subsamp));
    const int width = 650, height = 362;
    const auto jpeg = sample::EncodeJpeg(Fixture(width, height), subsamp);
    auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
    MjpegDecoder decoder;
    ASSERT_EQ(decoder.decode(jpeg, *frame), MjpegDecoder::Result::Decoded);
    // For 650 x 362 the chroma planes are 325 x 181 in 4:2:0, 325 x 362 in 4:2:2 and 650 x 362 in
    // 4:4:4.
    const int cw = tjPlaneWidth(1, width, subsamp), ch = tjPlaneHeight(1, height, subsamp);
    std::vector<unsigned char> y(static_cast<std::size_t>(width) * height), u(static_cast<std::size_t>(cw) * ch), v(u.size());
    unsigned char* planes[3] = {y.data(), u.data(), v.data()};
    int strides[3] = {width, cw, cw};
    tjhandle handle = tjInitDecompress();
    // The comparison is exact, so the DCT method chosen here has to yield the same bytes as the
    // decoder's; another method can differ by a level.
    ASSERT_EQ(tjDecompressToYUVPlanes(handle, jpeg.data(), jpeg.size(), planes, width, strides, height,
                                      TJFLAG_STOPONWARNING | TJFLAG_FASTDCT), 0);
    tjDestroy(handle);
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(frame->plane(0)[static_cast<std::size_t>(row) * frame->stride() + x], y[static_cast<std::size_t>(row) * width + x]);
    // How many picture columns and rows one chroma sample covers. A 2 x 2 block therefore has 2 /
    // sx by 2 / sy samples: in 4:2:2, row 5 and pair 7 read plane rows 10 and 11 at column 7.
    const int sx = subsamp == TJSAMP_444 ? 1 : 2, sy = subsamp == TJSAMP_420 ? 2 : 1;
    for (int row = 0; row < height / 2; ++row) {
      for (int pair = 0; pair < width / 2; ++pair) {
        // The block's chroma samples: its rows (one for 4:2:0) by its columns (two for 4:4:4).
        const auto mean = [&](const std::vector<unsigned char>& plane) {
          int sum = 0, count = 0;
          for (int r = (2 / sy) * row; r < (2 / sy) * row + 2 / sy; ++r)
            for (int c = (2 / sx) * pair; c < (2 / sx) * pair + 2 / sx; ++c, ++count) sum += plane[static_cast<std::size_t>(r) * cw + c];
          // Adding half the count rounds halves up: 100 and 101 give (201 + 1) / 2 = 101. A single
          // sample passes through unchanged, since 1 / 2 is 0.
          return (sum + count / 2) / count;
        };
        const std::uint8_t* out = frame->plane(1).data() + static_cast<std::size_t>(row) * frame->stride() + 2 * pair;
        ASSERT_EQ(out[0], mean(u)) << row << ", " << pair;
        ASSERT_EQ(out[1], mean(v)) << row << ", " << pair;
      }
    }
  }
}

TEST(MjpegDecoder, RefusesDamagedAndMismatchedFrames) {
  const auto jpeg = sample::EncodeJpeg(Fixture(320, 240), TJSAMP_422);
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, 320, 240);
  auto other = PixelBuffer::Create(PixelFormat::NV12FullRange, 640, 480);
  auto bgra = PixelBuffer::Create(PixelFormat::BGRA, 320, 240);
  // Keeps the first half, so the data starts as a proper JPEG and breaks off early.
  std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  std::vector<std::uint8_t> scrambled = jpeg;
  // 0xFF introduces a marker in JPEG data, so a run of 400 of them breaks the stream while its
  // start and end stay intact.
  for (std::size_t i = scrambled.size() / 3; i < scrambled.size() / 3 + 400; ++i) scrambled[i] = 0xFF;
  const std::vector<std::uint8_t> notJpeg(5000, 0x42);
  MjpegDecoder decoder;
  EXPECT_EQ(decoder.decode(truncated, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode(scrambled, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode(notJpeg, *frame), MjpegDecoder::Result::Corrupt);
  EXPECT_EQ(decoder.decode({}, *frame), MjpegDecoder::Result::Corrupt);
  // The picture itself is valid here; a frame of another size is refused rather than filled by
  // scaling.
  EXPECT_EQ(decoder.decode(jpeg, *other), MjpegDecoder::Result::WrongSize);
  EXPECT_EQ(decoder.decode(jpeg, *bgra), MjpegDecoder::Result::Unsupported);
  EXPECT_EQ(decoder.decode(jpeg, *frame), MjpegDecoder::Result::Decoded);  // still usable after errors
}
