#include "SimulatedCameraRig.h"

#include <chrono>

#include "capture/CaptureTypes.h"
#include "capture/MjpegDecoder.h"
#include "video/PixelBufferPool.h"

SimulatedCameraRig::SimulatedCameraRig(SampleClip clip)
    : clip_(std::move(clip)),
      camera_(std::make_shared<SimulatedCamera>()),
      bus_(std::make_shared<SimulatedUsbConnector>()) {
  bus_->AddDevice(kVendorId, kProductId, camera_);
  CaptureDevice device;
  device.localizedName = "Tarrowin Camera";
  device.modelID = ModelIdFor(kVendorId, kProductId);
  device.path = "/dev/video-simulated";
  // The simulated camera's two panorama modes; the clip is played at its own size.
  device.formats = {{0x47504A4D, "MJPEG 3840x1920", 3840, 1920},
                    {0x47504A4D, "MJPEG " + std::to_string(clip_.width()) + "x" + std::to_string(clip_.height()),
                     clip_.width(), clip_.height()}};
  capture_.setDevices({std::move(device)});
}

SimulatedCameraRig::~SimulatedCameraRig() { stop(); }

void SimulatedCameraRig::start() {
  if (playing_.exchange(true)) return;
  decoded_.reopen();
  deliverThread_ = std::thread([this] { deliverFrames(); });
  thread_ = std::thread([this] { play(); });
}

void SimulatedCameraRig::stop() {
  playing_.store(false);
  if (thread_.joinable()) thread_.join();
  decoded_.close();
  if (deliverThread_.joinable()) deliverThread_.join();
}

void SimulatedCameraRig::deliverFrames() {
  while (auto next = decoded_.take()) {
    if (capture_.deliver(next->frame, next->timestamp)) {
      delivered_.fetch_add(1);
    } else {
      unseen_.fetch_add(1);
    }
  }
}

void SimulatedCameraRig::play() {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / clip_.framesPerSecond()));
  // Four buffers: one in the effects pass, one with the vision service, one waiting to be
  // delivered, one being decoded.
  PixelBufferPool pool(PixelFormat::NV12FullRange, clip_.width(), clip_.height());
  MjpegDecoder decoder;
  const auto begin = Clock::now();
  auto due = begin;
  for (std::uint64_t n = 0; playing_.load(); ++n) {
    auto frame = pool.Obtain();
    if (frame && decoder.decode(clip_.frame(n), *frame) == MjpegDecoder::Result::Decoded) {
      frame->setSequence(n);
      const auto timestamp = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin);
      decoded_count_.fetch_add(1);
      decoded_.put({std::move(frame), timestamp});
    }
    due += period;
    const auto now = Clock::now();
    // A camera does not send late frames twice: when the road fell behind, the clock moves on.
    if (due < now) due = now;
    std::this_thread::sleep_until(due);
  }
}
