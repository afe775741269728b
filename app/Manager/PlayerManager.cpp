/*
 * Plays a video file or a list of still images and hands each picture, as a pixel buffer, to one
 * output callback. For video, a repeating display task turns the clock into a frame index and
 * decodes that frame if it was not the last one delivered. For images, a push timer sends the
 * current converted picture again and again. mutex_ guards the playback state and outputMutex_
 * only the callback, which is called with neither held by the delivering code. Playing, pausing
 * and stepping all work by moving the time base or the index that these tasks read.
 */
#include "Manager/PlayerManager.h"

#include <cmath>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Manager/Converter.h"

using namespace std::chrono_literals;

namespace {

std::mutex g_sharedMutex;
std::shared_ptr<PlayerManager> g_shared;

}  // namespace

std::shared_ptr<PlayerManager> PlayerManager::create(Dependencies dependencies) {
  // The object has to be owned by a shared_ptr, because the scheduled tasks get their weak
  // pointers from weak_from_this().
  return std::shared_ptr<PlayerManager>(new PlayerManager(std::move(dependencies)));
}

// Null until setShared() has been called. The global reference keeps the player alive until it is
// replaced.
std::shared_ptr<PlayerManager> PlayerManager::shared() {
  std::lock_guard lock(g_sharedMutex);
  return g_shared;
}

void PlayerManager::setShared(std::shared_ptr<PlayerManager> player) {
  std::lock_guard lock(g_sharedMutex);
  g_shared = std::move(player);
}

PlayerManager::PlayerManager(Dependencies d)
    : setupComplete(Observable<bool>::create(*d.mainQueue, false)),
      currentTime(Observable<double>::create(*d.mainQueue, 0)),
      status(Observable<PlayerStatus>::create(*d.mainQueue, PlayerStatus::noFile)),
      mode(Observable<PlayerMode>::create(*d.mainQueue, PlayerMode::video)),
      deps_(std::move(d)) {}

// The tasks hold only weak pointers, so they never keep the player alive; cancelling takes them
// off the schedulers.
PlayerManager::~PlayerManager() {
  displayLink_.cancel();
  pushImageTimer_.cancel();
  pushFirst_.cancel();
}

// Extensions without the dot, each in lower and upper case; a mixed spelling such as "Jpg" is not
// in the lists.
std::vector<std::string> PlayerManager::allowedTypes(PlayerMode mode) {
  if (mode == PlayerMode::image) return {"jpg", "JPG", "png", "PNG"};
  return {"mp4", "MP4", "mov", "MOV"};
}

void PlayerManager::setOutputBuffer(OutputBuffer output) {
  std::lock_guard lock(outputMutex_);
  outputBuffer_ = std::move(output);
}

void PlayerManager::output(const std::shared_ptr<PixelBuffer>& frame) {
  OutputBuffer output;
  {
    std::lock_guard lock(outputMutex_);
    // The callback is copied and then run without the lock, so it may call setOutputBuffer()
    // itself and a slow one does not block that call.
    output = outputBuffer_;
  }
  if (output && frame) output(frame);
}

// ---------------------------------------------------------------------------------------------
// Video

void PlayerManager::openVideo(const std::filesystem::path& path) {
  std::unique_lock lock(mutex_);
  // A new file replaces the old one and its display link.
  displayLink_.cancel();
  videoPlaying_ = false;
  hasValidAsset_ = false;
  fileName_ = path.filename().string();
  capture_.release();
  // One frame is read as a test, since a file can open and still hold nothing decodable. It also
  // gives the real picture size.
  const bool opened = capture_.open(path.string(), cv::CAP_FFMPEG) && capture_.read(bgr_) && !bgr_.empty();
  if (!opened) {
    capture_.release();
    lock.unlock();
    log().error("Can not open the video file: " + path.string());
    setupComplete->setValue(false);
    return;
  }
  // Clearing the lowest bit rounds down to even, as NV12 stores colour at half the width and
  // height: 1921 x 1081 becomes 1920 x 1080. A side of one pixel becomes 0 and is refused below.
  const int width = bgr_.cols & ~1, height = bgr_.rows & ~1;
  if (width < 2 || height < 2) {
    capture_.release();
    lock.unlock();
    log().error("The video file has no usable picture: " + path.string());
    setupComplete->setValue(false);
    return;
  }
  hasValidAsset_ = true;
  double fps = capture_.get(cv::CAP_PROP_FPS);
  // Written as a negated comparison so that NaN is caught as well as zero and negative rates.
  if (!(fps > 0) || !std::isfinite(fps)) fps = 30;
  frameRate_ = static_cast<float>(fps);
  frameSize_ = {static_cast<double>(width), static_cast<double>(height)};
  frameCount_ = static_cast<std::int64_t>(capture_.get(cv::CAP_PROP_FRAME_COUNT));
  // 300 frames at 30 fps give 10 seconds. A duration of 0 means the length is unknown, and the
  // time is then not capped.
  duration_ = frameCount_ > 0 ? static_cast<double>(frameCount_) / fps : 0;
  nextReadIndex_ = 1;  // the first frame was read to check the file
  // No frame has index -1, so the first pull at time 0 picks index 0 and delivers it even while
  // paused. Since the test read has moved the decoder on to 1, that delivery seeks back.
  lastDelivered_ = -1;
  playFrom_ = 0;
  lock.unlock();
  mode->setValue(PlayerMode::video);
  setupComplete->setValue(true);
  status->setValue(PlayerStatus::pause);
  std::weak_ptr<PlayerManager> self = weak_from_this();
  std::lock_guard relock(mutex_);
  displayLink_ = deps_.displayScheduler->scheduleRepeating(deps_.displayPeriod, [self] {
    if (auto player = self.lock()) player->pullFrame();
  });
}

// The caller holds mutex_. Paused, the time is playFrom_; playing, it is playFrom_ plus the
// microseconds since playStart_. Started at 2.0 s and run for 1.5 s, it gives 3.5, capped at a
// known duration.
double PlayerManager::playerTimeLocked() const {
  if (!videoPlaying_) return playFrom_;
  const auto elapsed = deps_.displayScheduler->clock().Now() - playStart_;
  double t = playFrom_ + static_cast<double>(elapsed.count()) / 1e6;
  if (duration_ > 0) t = std::min(t, duration_);
  return t;
}

void PlayerManager::pullFrame() {
  std::int64_t index = 0;
  {
    std::lock_guard lock(mutex_);
    if (!hasValidAsset_) return;
    const double t = playerTimeLocked();
    currentTime->setValue(t);
    // At 30 fps, 0.5 s is frame 15. The small addition keeps a product that rounding left just
    // under a whole number, such as 2.9999999999, from falling back to the frame before.
    index = static_cast<std::int64_t>(std::floor(t * frameRate_ + 1e-6));
    // At the very end the time equals the duration: 100 frames at 25 fps give 4.0 s and index 100,
    // which is brought back to 99.
    if (frameCount_ > 0) index = std::min(index, frameCount_ - 1);
    if (index == lastDelivered_) return;  // no new frame for this time
  }
  deliverVideoFrame(index);
}

// Takes mutex_ itself, so callers must have released it. A false result leaves lastDelivered_
// unchanged, so pullFrame() tries again at its next turn.
bool PlayerManager::deliverVideoFrame(std::int64_t index) {
  std::shared_ptr<PixelBuffer> frame;
  {
    std::lock_guard lock(mutex_);
    if (!hasValidAsset_ || index < 0) return false;
    if (index != nextReadIndex_) {
      // Far ahead or behind: seek; a few frames ahead: decode through them.
      if (index < nextReadIndex_ || index > nextReadIndex_ + 30) {
        capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index));
        nextReadIndex_ = index;
      }
      while (nextReadIndex_ < index) {
        if (!capture_.grab()) return false;
        // nextReadIndex_ has to move with every frame taken from the decoder, or later indexes
        // would be matched to the wrong pictures.
        ++nextReadIndex_;
      }
    }
    if (!capture_.read(bgr_) || bgr_.empty()) return false;
    ++nextReadIndex_;
    frame = createPixelBuffer(static_cast<int>(frameSize_.width), static_cast<int>(frameSize_.height));
    if (!frame) return false;
    // The buffer takes the frame cropped to even sides; a smaller frame would leave it part empty.
    if (bgr_.cols < frame->width() || bgr_.rows < frame->height()) return false;
    if (!Converter::pixelBufferFromBgr(*frame, bgr_)) return false;
    frame->setSequence(static_cast<std::uint64_t>(index));
    lastDelivered_ = index;
  }
  // Called after the lock is released, so the callback may use the player's own methods.
  output(frame);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Images

void PlayerManager::openImages(const std::vector<std::filesystem::path>& paths) {
  std::vector<cv::Mat> loaded;
  FrameSize size;
  {
    std::lock_guard lock(mutex_);
    // New images join the existing list, so a list that already has pictures sets the size the new
    // ones must match.
    if (!images_.empty()) size = {static_cast<double>(images_.front().cols), static_cast<double>(images_.front().rows)};
  }
  // Decoding and checking run without the lock, as large files take time. An unsuitable image is
  // skipped with a warning and does not stop the rest.
  for (const auto& path : paths) {
    cv::Mat decoded = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
    cv::Mat rgba = decoded.empty() ? cv::Mat() : Converter::RenderRGBA(decoded);
    if (rgba.empty()) {
      log().warning("Skipped an image that cannot be read: " + path.string());
      continue;
    }
    if (rgba.cols % 2 != 0 || rgba.rows % 2 != 0) {
      log().warning("Skipped an image of odd size " + std::to_string(rgba.cols) + " x " + std::to_string(rgba.rows) +
                    ": " + path.string());
      continue;
    }
    // On an empty list the first usable image sets the size: after a 1920 x 1080 picture, one of
    // 1280 x 720 is skipped.
    if (size.width == 0) size = {static_cast<double>(rgba.cols), static_cast<double>(rgba.rows)};
    if (rgba.cols != size.width || rgba.rows != size.height) {
      log().warning("Skipped an image of " + std::to_string(rgba.cols) + " x " + std::to_string(rgba.rows) +
                    " in a list of " + std::to_string(static_cast<int>(size.width)) + " x " +
                    std::to_string(static_cast<int>(size.height)) + ": " + path.string());
      continue;
    }
    loaded.push_back(std::move(rgba));
  }
  bool ready = false;
  {
    std::lock_guard lock(mutex_);
    for (auto& image : loaded) images_.push_back(std::move(image));
    // Tests the whole list, not just the new images: if none of the new ones fit but older ones
    // exist, the call still succeeds and starts again at the first picture.
    if (!images_.empty()) {
      frameSize_ = {static_cast<double>(images_.front().cols), static_cast<double>(images_.front().rows)};
      currentIndex_ = 0;
      convertCurrentImageLocked();
      ready = true;
    }
  }
  if (!ready) {
    log().error("No image could be opened");
    setupComplete->setValue(false);
    return;
  }
  // Must come before play(), which chooses between video and images by this value.
  mode->setValue(PlayerMode::image);
  setupComplete->setValue(true);
  play();
}

// The caller holds mutex_ and keeps currentIndex_ within the list. If no buffer can be made,
// imagePixel_ keeps the previous picture.
void PlayerManager::convertCurrentImageLocked() {
  if (images_.empty()) return;
  const cv::Mat& image = images_[static_cast<std::size_t>(currentIndex_)];
  // A fresh buffer per picture: one already handed on never changes under its reader.
  auto buffer = createPixelBuffer(image.cols, image.rows);
  if (!buffer) return;
  Converter::pixelBufferToImage(*buffer, image);
  buffer->setSequence(static_cast<std::uint64_t>(currentIndex_));
  imagePixel_ = std::move(buffer);
}

// ---------------------------------------------------------------------------------------------
// Transport

void PlayerManager::play() {
  std::unique_lock lock(mutex_);
  if (mode->value() == PlayerMode::video) {
    if (!hasValidAsset_) return;
    // A second play() must not reset playStart_, or the time already played since the first would
    // be lost.
    if (!videoPlaying_) {
      videoPlaying_ = true;
      playStart_ = deps_.displayScheduler->clock().Now();
    }
  } else if (!pushImageTimer_.isActive()) {
    std::weak_ptr<PlayerManager> self = weak_from_this();
    // The picture is looked up at each firing, so a step or a newly opened list shows at the next
    // push without restarting the timer.
    auto push = [self] {
      auto player = self.lock();
      if (!player) return;
      player->output(player->imagePixel());
    };
    // A single push without delay, so that the first picture does not depend on the timer's
    // period.
    pushFirst_ = deps_.pushScheduler->scheduleAfter(0us, push);
    pushImageTimer_ = deps_.pushScheduler->scheduleRepeating(kPushPeriod, push);
  }
  lock.unlock();
  status->setValue(PlayerStatus::playing);
}

void PlayerManager::pause() {
  std::unique_lock lock(mutex_);
  if (mode->value() == PlayerMode::video) {
    // Must be read before videoPlaying_ is cleared; afterwards playerTimeLocked() would return the
    // old starting point and the time played would be lost.
    playFrom_ = playerTimeLocked();
    videoPlaying_ = false;
  } else {
    pushImageTimer_.cancel();
    pushFirst_.cancel();
  }
  lock.unlock();
  status->setValue(PlayerStatus::pause);
}

void PlayerManager::stepForward() {
  if (mode->value() == PlayerMode::image) {
    std::lock_guard lock(mutex_);
    if (images_.empty()) return;
    // Wraps round: with three images, index 2 is followed by (2 + 1) % 3 = 0.
    currentIndex_ = (currentIndex_ + 1) % static_cast<int>(images_.size());
    convertCurrentImageLocked();
    return;
  }
  // Stops the clock first, since a running time would soon carry the picture away from the stepped
  // frame.
  pause();
  std::int64_t index = 0;
  {
    std::lock_guard lock(mutex_);
    if (!hasValidAsset_) return;
    // Counts from the frame last shown, not from the time; before any delivery, -1 + 1 gives the
    // first frame.
    index = lastDelivered_ + 1;
    if (frameCount_ > 0 && index >= frameCount_) return;  // cannot step past the end
    // The time base moves with the step, so the next pullFrame() computes this same index and does
    // not return to the old frame. Frame 45 at 30 fps sets 1.5 s.
    playFrom_ = static_cast<double>(index) / frameRate_;
  }
  deliverVideoFrame(index);
  currentTime->setValue(static_cast<double>(index) / frameRate_);
}

void PlayerManager::stepBackward() {
  if (mode->value() == PlayerMode::image) {
    std::lock_guard lock(mutex_);
    if (images_.empty()) return;
    // Wraps the other way: with three images, index 0 goes to 2. The explicit case avoids a
    // negative index.
    currentIndex_ = currentIndex_ == 0 ? static_cast<int>(images_.size()) - 1 : currentIndex_ - 1;
    convertCurrentImageLocked();
    return;
  }
  pause();
  std::int64_t index = 0;
  {
    std::lock_guard lock(mutex_);
    // Covers both the first frame, 0, and -1 for nothing delivered yet.
    if (!hasValidAsset_ || lastDelivered_ <= 0) return;
    // The decoder already stands past this frame, so deliverVideoFrame() has to seek for every
    // step back.
    index = lastDelivered_ - 1;
    playFrom_ = static_cast<double>(index) / frameRate_;
  }
  deliverVideoFrame(index);
  currentTime->setValue(static_cast<double>(index) / frameRate_);
}

// May answer null after logging, so each caller checks before filling the buffer.
std::shared_ptr<PixelBuffer> PlayerManager::createPixelBuffer(int width, int height) {
  auto buffer = PixelBuffer::Create(PixelFormat::NV12FullRange, width, height);
  if (!buffer) log().warning("Error: could not create resized pixel buffer:" + std::to_string(-6661));
  return buffer;
}

// ---------------------------------------------------------------------------------------------
// Read-outs

bool PlayerManager::hasValidAsset() const {
  std::lock_guard lock(mutex_);
  return hasValidAsset_;
}
float PlayerManager::frameRate() const {
  std::lock_guard lock(mutex_);
  return frameRate_;
}
FrameSize PlayerManager::frameSize() const {
  std::lock_guard lock(mutex_);
  return frameSize_;
}
std::string PlayerManager::fileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}
// In seconds; 0 for a video whose frame count is not known.
double PlayerManager::duration() const {
  std::lock_guard lock(mutex_);
  return duration_;
}
std::size_t PlayerManager::imageCount() const {
  std::lock_guard lock(mutex_);
  return images_.size();
}
int PlayerManager::currentIndex() const {
  std::lock_guard lock(mutex_);
  return currentIndex_;
}
// Null until a first image has been converted; output() ignores a null frame, so an early push
// does nothing.
std::shared_ptr<PixelBuffer> PlayerManager::imagePixel() const {
  std::lock_guard lock(mutex_);
  return imagePixel_;
}
