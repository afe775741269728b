#pragma once

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Extensions/Observable.h"
#include "Manager/LogManager.h"
#include "Manager/PlayerTypes.h"
#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"
#include "video/PixelBuffer.h"

struct FrameSize {
  double width = 0;
  double height = 0;
  bool operator==(const FrameSize&) const = default;
};

// A video file or a list of still images in place of the camera. Frames go to `outputBuffer`
// as NV12 pixel buffers: a video's at the display rate while playing (or one per step), the
// current image every 100 ms while playing.
//
// Failure answers: a file that cannot be opened or decoded, or a list of which no image can be
// used, sets `setupComplete` false with a logged error; images that cannot be read, have an odd
// side or another size than the list's first are skipped with a warning. Nothing throws.
//
// Threads: open, play, pause and the steps run on the main thread. Video frames are pulled on
// `displayScheduler`'s thread, images pushed on `pushScheduler`'s; `outputBuffer` is called
// there. Observables notify on the main queue.
class PlayerManager : public std::enable_shared_from_this<PlayerManager> {
 public:
  using OutputBuffer = std::function<void(const std::shared_ptr<PixelBuffer>&)>;

  struct Dependencies {
    MainQueue* mainQueue = nullptr;
    Scheduler* displayScheduler = nullptr;  // the display link: frame pulls
    Scheduler* pushScheduler = nullptr;     // "com.tarrow.app.pushImageTimer"
    LogManager* log = nullptr;
    std::chrono::microseconds displayPeriod{16667};  // 60 Hz
  };

  static constexpr std::chrono::milliseconds kPushPeriod{100};

  static std::shared_ptr<PlayerManager> create(Dependencies dependencies);
  static std::shared_ptr<PlayerManager> shared();
  static void setShared(std::shared_ptr<PlayerManager> player);
  ~PlayerManager();

  // The open panel's choices: files of these types; folders and several files only for images.
  static std::vector<std::string> allowedTypes(PlayerMode mode);

  // The panel's OK in video mode: loads the video and makes it the source (paused).
  void openVideo(const std::filesystem::path& path);
  // The panel's OK in image mode: appends the pictures that can be used and plays them.
  void openImages(const std::vector<std::filesystem::path>& paths);

  void play();
  void pause();
  void stepForward();
  void stepBackward();
  std::shared_ptr<PixelBuffer> createPixelBuffer(int width, int height);

  void setOutputBuffer(OutputBuffer output);

  // State.
  const std::shared_ptr<Observable<bool>> setupComplete;
  const std::shared_ptr<Observable<double>> currentTime;
  const std::shared_ptr<Observable<PlayerStatus>> status;
  const std::shared_ptr<Observable<PlayerMode>> mode;
  bool hasValidAsset() const;
  float frameRate() const;
  FrameSize frameSize() const;
  std::string fileName() const;
  double duration() const;  // seconds
  std::size_t imageCount() const;
  int currentIndex() const;
  std::shared_ptr<PixelBuffer> imagePixel() const;

 private:
  explicit PlayerManager(Dependencies dependencies);

  void pullFrame();
  // Reads the frame at `index` (the next one when it follows the last read) and hands it on.
  bool deliverVideoFrame(std::int64_t index);
  double playerTimeLocked() const;
  void convertCurrentImageLocked();
  void output(const std::shared_ptr<PixelBuffer>& frame);
  LogManager& log() const { return *deps_.log; }

  Dependencies deps_;
  mutable std::mutex mutex_;
  OutputBuffer outputBuffer_;
  std::mutex outputMutex_;

  // Video.
  bool hasValidAsset_ = false;
  float frameRate_ = 0;
  FrameSize frameSize_;
  std::string fileName_ = "No File";
  double duration_ = 0;
  std::int64_t frameCount_ = 0;
  cv::VideoCapture capture_;
  cv::Mat bgr_;
  std::int64_t nextReadIndex_ = 0;    // the frame the next read gives
  std::int64_t lastDelivered_ = -1;
  bool videoPlaying_ = false;
  double playFrom_ = 0;                       // seconds, at playStart_
  std::chrono::microseconds playStart_{0};
  Timer displayLink_;

  // Images.
  std::vector<cv::Mat> images_;  // premultiplied RGBA
  int currentIndex_ = 0;
  std::shared_ptr<PixelBuffer> imagePixel_;
  Timer pushImageTimer_, pushFirst_;
};
