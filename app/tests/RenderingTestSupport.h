/*
 * Gives the rendering tests a log that remembers its lines, and small frames to feed in and read
 * back. UniformNv12 builds a one-colour frame, and LumaAt and PixelAt read single pixels by
 * stride. RecordingLog takes a mutex around its lines, so threads may log while a test looks.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RenderLog.h"
#include "video/PixelBuffer.h"

class RecordingLog final : public RenderLog {
 public:
  void info(std::string_view m) override { add("info", m); }
  void warning(std::string_view m) override { add("warning", m); }
  void error(std::string_view m) override { add("error", m); }
  void system(std::string_view m) override { add("system", m); }
  bool contains(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  /* The level goes in front, so contains() needs the whole line, such as "warning:
     effectsPixelBuffer is nil". */
  void add(const char* level, std::string_view m) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(level) + ": " + std::string(m));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline std::shared_ptr<PixelBuffer> UniformNv12(int w, int h, std::uint8_t y, std::uint8_t u = 128,
                                                std::uint8_t v = 128) {
  auto frame = PixelBuffer::Create(PixelFormat::NV12FullRange, w, h);
  auto luma = frame->mutablePlane(0);
  std::fill(luma.begin(), luma.end(), y);
  auto chroma = frame->mutablePlane(1);
  /* Chroma bytes come in U, V pairs; the i + 1 bound stops before a last byte without a partner. */
  for (std::size_t i = 0; i + 1 < chroma.size(); i += 2) {
    chroma[i] = u;
    chroma[i + 1] = v;
  }
  return frame;
}

inline std::uint8_t LumaAt(const PixelBuffer& b, int x, int y) {
  return b.plane(0)[static_cast<std::size_t>(y) * b.stride() + static_cast<std::size_t>(x)];
}

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};

inline Bgr PixelAt(const PixelBuffer& b, int x, int y) {
  /* Four bytes a pixel, as in BGRA; the fourth is not returned. */
  const std::uint8_t* p = b.plane(0).data() + static_cast<std::size_t>(y) * b.stride() + static_cast<std::size_t>(x) * 4;
  return {p[0], p[1], p[2]};
}
