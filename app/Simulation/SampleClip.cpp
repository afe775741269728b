#include "SampleClip.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "capture/MjpegDecoder.h"

namespace {

std::vector<std::uint8_t> Bytes(const cv::Mat& packet) {
  const auto* begin = packet.ptr<std::uint8_t>();
  return {begin, begin + packet.total() * packet.elemSize()};
}

}  // namespace

std::optional<SampleClip> SampleClip::open(const std::filesystem::path& path, std::string& error) {
  SampleClip clip;
  MjpegDecoder probe;
  {
    // The FFmpeg back end hands out the stored packets untouched when asked for format -1. Only it is
    // asked: the other back ends probe devices (and leak doing so) when a file is not theirs.
    cv::VideoCapture raw(path.string(), cv::CAP_FFMPEG);
    if (raw.isOpened() && raw.set(cv::CAP_PROP_FORMAT, -1)) {
      const double fps = raw.get(cv::CAP_PROP_FPS);
      if (fps > 0) clip.fps_ = fps;
      cv::Mat packet;
      while (raw.read(packet) && !packet.empty()) {
        auto bytes = Bytes(packet);
        int w = 0, h = 0;
        if (!probe.peekSize(bytes, w, h)) {
          clip.frames_.clear();
          break;
        }
        clip.width_ = w;
        clip.height_ = h;
        clip.frames_.push_back(std::move(bytes));
      }
    }
  }
  if (clip.frames_.empty()) {
    cv::VideoCapture decoded(path.string(), cv::CAP_FFMPEG);
    if (!decoded.isOpened()) {
      error = "cannot open the clip " + path.string();
      return std::nullopt;
    }
    const double fps = decoded.get(cv::CAP_PROP_FPS);
    if (fps > 0) clip.fps_ = fps;
    cv::Mat bgr;
    std::vector<std::uint8_t> jpeg;
    while (decoded.read(bgr) && !bgr.empty()) {
      cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
      clip.width_ = bgr.cols;
      clip.height_ = bgr.rows;
      clip.frames_.push_back(jpeg);
    }
  }
  if (clip.frames_.empty()) {
    error = "the clip " + path.string() + " holds no frame";
    return std::nullopt;
  }
  return clip;
}
