#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The frames of an MJPEG clip as the camera would send them: one JPEG picture per frame, held in
// memory so playing them costs only the decode. A clip whose packets are not JPEG pictures
// (another codec) is re-encoded once when opened.
class SampleClip {
 public:
  // Empty with `error` set when the file cannot be read or holds no frame.
  static std::optional<SampleClip> open(const std::filesystem::path& path, std::string& error);

  int width() const { return width_; }
  int height() const { return height_; }
  double framesPerSecond() const { return fps_; }
  std::size_t frameCount() const { return frames_.size(); }
  double seconds() const { return fps_ > 0 ? static_cast<double>(frames_.size()) / fps_ : 0; }
  const std::vector<std::uint8_t>& frame(std::size_t index) const { return frames_[index % frames_.size()]; }

 private:
  int width_ = 0, height_ = 0;
  double fps_ = 30;
  std::vector<std::vector<std::uint8_t>> frames_;
};
