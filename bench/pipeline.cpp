// Drives a clip through the engine stages that exist and reports their speed.
//   pipeline [--clip FILE] [--truth FILE] [--frames N]
// The default clip is the sample panorama made by the build; with its ground truth the
// detection stage reports how many of the true faces it found.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "CompositionStage.h"
#include "IKetrel_inst.h"
#include "KetrelVersion.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string clip = std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi";
  std::string truth = std::string(CORVALLE_SAMPLE_DIR) + "/panorama_truth.csv";
  int frames = 0;  // 0: the whole clip
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--clip" && i + 1 < argc) {
      options.clip = argv[++i];
      options.truth.clear();
    } else if (arg == "--truth" && i + 1 < argc) {
      options.truth = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      options.frames = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: pipeline [--clip FILE] [--truth FILE] [--frames N]\n");
      std::exit(2);
    }
  }
  return options;
}

// Median of per-frame durations in milliseconds.
double MedianMs(std::vector<double> samples) {
  if (samples.empty()) return 0.0;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// The camera hands NV12; the clip is decoded to BGR and converted once per frame.
void BgrToNv12(const cv::Mat& bgr, std::vector<uint8_t>& nv12) {
  cv::Mat i420;
  cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
  const int w = bgr.cols, h = bgr.rows;
  nv12.resize(static_cast<size_t>(w) * h * 3 / 2);
  std::copy_n(i420.data, static_cast<size_t>(w) * h, nv12.data());
  const uint8_t* u = i420.data + static_cast<size_t>(w) * h;
  const uint8_t* v = u + static_cast<size_t>(w) * h / 4;
  uint8_t* uv = nv12.data() + static_cast<size_t>(w) * h;
  for (size_t i = 0; i < static_cast<size_t>(w) * h / 4; ++i) {
    uv[2 * i] = u[i];
    uv[2 * i + 1] = v[i];
  }
}

// Face boxes by frame index from a ground-truth file (frame,person,x,y,width,height).
std::map<int, std::vector<rect>> ReadTruth(const std::string& path) {
  std::map<int, std::vector<rect>> truth;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int frame = 0;
    char comma = 0;
    rect r;
    fields >> frame >> comma >> r.id >> comma >> r.x >> comma >> r.y >> comma >> r.width >> comma >> r.height;
    if (fields) truth[frame].push_back(r);
  }
  return truth;
}

// Overlap of two boxes of a panorama `width` wide, either of which may lie past the seam.
float WrappedIou(const rect& a, const rect& b, float width) {
  float best = 0.0f;
  for (const float shift : {0.0f, width, -width}) {
    const float w = std::max(0.0f, std::min(a.x + a.width, b.x + shift + b.width) - std::max(a.x, b.x + shift));
    const float h = std::max(0.0f, std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y));
    best = std::max(best, w * h / (a.width * a.height + b.width * b.height - w * h));
  }
  return best;
}

class DetectDone : public DetectCallback {
 public:
  void OnDetectDone() override { done_.store(true); }
  bool TakeDone() { return done_.exchange(false); }

 private:
  std::atomic<bool> done_{false};
};

// The detector as the bridge drives it: a detection is asked for on the next frame whenever the
// previous one has finished; it runs on the detector's own thread.
class DetectionStage {
 public:
  DetectionStage(IKETREL_FRAME_MANAGER* pool, int width, int height, std::map<int, std::vector<rect>> truth)
      : width_(width), truth_(std::move(truth)) {
    ok_ = CreateIKetrelDetectorObject(&detector_);
    if (!ok_) return;
    detector_->SetKetrelDetectorMode(true);
    ok_ = detector_->Initialize(width, height, true, 2, 0.6f, 0);
    detector_->SetFrameManager(pool);
    detector_->SetDetectCallback(&done_);
  }
  ~DetectionStage() {
    if (detector_) ReleaseIKetrelDetectorObject(detector_);
  }
  bool ok() const { return ok_; }

  // The per-frame hand-off, while the bridge holds its use of the frame.
  void Frame(int index, int frame_id) {
    Collect();
    const bool due = !running_;
    if (detector_->Detect(frame_id, due) && due) {
      running_ = true;
      frame_of_id_[frame_id] = index;
    }
  }

  // Waits for the detection still running, then reports.
  void Finish() {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (running_ && Clock::now() < give_up) {
      Collect();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("detection: %d results, %d faces reported", results_, faces_);
    if (!truth_.empty()) std::printf(", found %d of %d true faces", found_, true_faces_);
    std::printf("\n");
  }

 private:
  void Collect() {
    if (!done_.TakeDone()) return;
    int count = 0;
    const int id = detector_->GetDetectRectsCount(&count);
    if (id < 0) return;
    std::vector<rect> detect(count), adjusted(count);
    if (detector_->GetDetectRects(detect.data(), adjusted.data(), count) != id) return;
    running_ = false;
    ++results_;
    faces_ += count;
    const auto frame = truth_.find(frame_of_id_[id]);
    if (frame == truth_.end()) return;
    for (const rect& t : frame->second) {
      ++true_faces_;
      for (const rect& d : detect) {
        if (WrappedIou(t, d, static_cast<float>(width_)) >= 0.5f) {
          ++found_;
          break;
        }
      }
    }
  }

  int width_;
  std::map<int, std::vector<rect>> truth_;
  IKETREL_DETECTOR* detector_ = nullptr;
  DetectDone done_;
  bool ok_ = false;
  bool running_ = false;
  std::map<int, int> frame_of_id_;
  int results_ = 0, faces_ = 0, found_ = 0, true_faces_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::printf("libketrel %s\n", KETREL_VERSION);
  std::printf(
      "stages: input (clip decode, camera size, NV12), pool, detection (detector thread), "
      "composition (layout into 1280x720 NV12)\n");

  cv::VideoCapture capture(options.clip);
  if (!capture.isOpened()) {
    std::fprintf(stderr, "pipeline: cannot open clip %s (run scripts/setup)\n", options.clip.c_str());
    return 1;
  }
  std::printf("clip: %s\n", options.clip.c_str());

  // The camera's panorama size; every clip frame is stretched to it.
  constexpr int kCameraWidth = 4992, kCameraHeight = 1248;
  IKETREL_FRAME_MANAGER* pool = nullptr;
  if (!CreateIKetrelFrameManagerObject(&pool) || !pool->Initialize(kCameraWidth, kCameraHeight, true, 0)) {
    std::fprintf(stderr, "pipeline: the frame pool does not start\n");
    return 1;
  }
  DetectionStage detection(pool, kCameraWidth, kCameraHeight,
                           options.truth.empty() ? std::map<int, std::vector<rect>>{} : ReadTruth(options.truth));
  if (!detection.ok()) {
    std::fprintf(stderr, "pipeline: the detector does not start\n");
    return 1;
  }

  cv::Mat bgr, camera;
  cv::Size clip_size;
  std::vector<uint8_t> nv12;
  std::vector<double> input_ms, pool_ms, detect_ms, compose_ms;
  CompositionStage composition(true, kCameraWidth, kCameraHeight, capture.get(cv::CAP_PROP_FPS),
                               CORVALLE_PIPELINE_OUTPUT_DIR);
  int frames = 0;
  const auto start = Clock::now();
  while ((options.frames == 0 || frames < options.frames) && capture.read(bgr)) {
    const auto t0 = Clock::now();
    clip_size = bgr.size();
    cv::resize(bgr, camera, cv::Size(kCameraWidth, kCameraHeight), 0, 0, cv::INTER_LINEAR);
    BgrToNv12(camera, nv12);
    const auto t1 = Clock::now();
    input_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    // Planes for detection and tracking both: the heaviest frame the pool takes.
    const int frame_id = pool->AddFrame(nv12.data(), kCameraWidth, kCameraHeight, true, true);
    if (frame_id < 0 || !pool->ObtainFrame(frame_id)) {
      std::fprintf(stderr, "pipeline: the pool refused frame %d\n", frames + 1);
      return 1;
    }
    const auto t2 = Clock::now();
    detection.Frame(frames, frame_id);
    const auto t3 = Clock::now();
    if (!pool->ReleaseFrame(frame_id)) {
      std::fprintf(stderr, "pipeline: the pool refused frame %d\n", frames + 1);
      return 1;
    }
    pool_ms.push_back(std::chrono::duration<double, std::milli>((t2 - t1) + (Clock::now() - t3)).count());
    detect_ms.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    // Detected rects do not reach the layout yet: it shows the banner and empty cells.
    if (composition.ok()) compose_ms.push_back(composition.Compose(nv12.data(), frames));
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (frames == 0) {
    std::fprintf(stderr, "pipeline: the clip has no frames\n");
    return 1;
  }
  std::printf("frames: %d (%dx%d as %dx%d)\n", frames, clip_size.width, clip_size.height, kCameraWidth,
              kCameraHeight);
  std::printf("fps: %.1f\n", frames / seconds);
  std::printf("median ms per frame: input %.3f, pool %.3f, detection hand-off %.3f\n", MedianMs(input_ms),
              MedianMs(pool_ms), MedianMs(detect_ms));
  detection.Finish();
  if (compose_ms.empty()) {
    std::printf("composition: not run (no layout object or no video file)\n");
  } else {
    std::printf("median ms per frame: composition %.3f\n", MedianMs(compose_ms));
    std::printf("%s\n", composition.Summary().c_str());
  }
  ReleaseIKetrelFrameManagerObject(pool);
  return 0;
}
