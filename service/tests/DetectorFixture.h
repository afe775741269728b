/*
 * Supplies detector tests with grey frames, a network loaded from the test model folder, and
 * options whose two log sinks append to Lines objects. The sinks and views hold plain pointers, so
 * the Lines and the GreyFrame must outlive whatever uses them.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IDetector.h"

namespace detector_test {

inline std::string ModelPath(const char* name) { return std::string(CORVALLE_TEST_MODEL_DIR) + "/" + name; }

// A packed NV12 frame of one grey level.
struct GreyFrame {
  // Everything starts at 128, the neutral chroma value, and Fill then overwrites luma only: a 4 x
  // 2 frame has 12 bytes, of which the first 8 are luma.
  GreyFrame(int w, int h, std::uint8_t y) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3 / 2, 128) {
    Fill(y);
  }
  void Fill(std::uint8_t y) { std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(width) * height, y); }
  Nv12View View() const { return Nv12View::Packed(bytes.data(), width, height); }

  int width;
  int height;
  std::vector<std::uint8_t> bytes;
};

inline constexpr std::uint8_t kBright = 235;
inline constexpr std::uint8_t kDark = 16;

// Log lines of one detector, safe to append from its queue.
class Lines {
 public:
  std::function<void(const std::string&)> Sink() {
    // Captures this, so the Lines object must outlive each copy of the sink.
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> All() const {
    // Returns a copy made under the lock, so a test can walk it while the detector goes on
    // logging.
    std::lock_guard lock(mutex_);
    return lines_;
  }
  int Count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

inline IDetector::Options WithNetwork(std::unique_ptr<FaceNetwork> network, Lines& log, Lines& diagnostics,
                                      bool translated = true) {
  IDetector::Options options;
  options.network = std::move(network);
  options.translated = translated;
  options.system_log = log.Sink();
  options.diagnostics = diagnostics.Sink();
  return options;
}

inline std::unique_ptr<FaceNetwork> TinyNetwork() {
  return std::make_unique<FaceNetwork>(FaceNetworkSettings::PriorBox(ModelPath("face_detector_1920.onnx")));
}

}  // namespace detector_test
