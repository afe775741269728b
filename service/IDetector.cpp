/*
 * Runs face detection in the background, one frame at a time, and holds the newest result until it
 * is collected. detect copies the frame and posts performVisionRequest to the serial queue, which
 * runs the network and hands the faces to handleFaceDetectorOutput for publishing. inDetect_ is
 * the gate between the two sides: while it is set, the frame copy belongs to the queue and new
 * frames are dropped. Request data and result data have separate locks, which are never held
 * together.
 */
#include "IDetector.h"

#include <syslog.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "ObjectDetector/Decoding/ModelLocation.h"
#include "ObjectDetector/Decoding/NetworkOutputs.h"
#include "system/TranslationStatus.h"

namespace {

double NowMilliseconds() {
  using namespace std::chrono;
  // Counting in microseconds first keeps the fraction: 1500 microseconds give 1.5, where a count
  // in milliseconds would give 1.
  return static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

std::string ShortestDecimal(double v) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof(text), v);
  // Without a precision, to_chars writes the fewest digits that read back as the same value, so
  // 12.5 stays "12.5" where to_string gives "12.500000".
  return ec == std::errc() ? std::string(text, end) : std::to_string(v);
}

// The line goes in as an argument, not as the format, so a percent sign in an error text is
// printed as it is.
void WriteSystemLog(const std::string& line) { syslog(LOG_INFO, "%s", line.c_str()); }

void WriteStandardOutput(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

IDetector& IDetector::shared() {
  static IDetector detector(DefaultOptions());
  return detector;
}

IDetector::Options IDetector::DefaultOptions(const std::string& model_folder) {
  Options options;
  const std::filesystem::path folder = model_folder.empty() ? ketrel::decoding::ModelDirectory() : model_folder;
  options.translated = TranslationStatus::IsTranslated();
  // Never a path relative to the working directory: without a folder there is no model.
  if (folder.empty() || !folder.is_absolute()) {
    options.network = std::make_unique<FaceNetwork>(FaceNetworkSettings::BlazeFace(""));
    return options;
  }
  std::error_code ec;
  const std::filesystem::path own = folder / kModelResource;
  // The error_code overload reports a missing or unreadable path as false instead of throwing,
  // which leads to the shipped model.
  if (std::filesystem::is_regular_file(own, ec)) {
    options.network = std::make_unique<FaceNetwork>(FaceNetworkSettings::PriorBox(own.string()));
  } else {
    options.network = std::make_unique<FaceNetwork>(FaceNetworkSettings::BlazeFace((folder / kShippedModel).string()));
  }
  return options;
}

IDetector::IDetector(Options options)
    : network_(std::move(options.network)),
      runningWithRosetta_(options.translated),
      system_log_(options.system_log ? std::move(options.system_log) : WriteSystemLog),
      diagnostics_(options.diagnostics ? std::move(options.diagnostics) : WriteStandardOutput) {
  Log("[IDetector] Setup ML Model");
  Log(std::string("[IDetector] Studio running with rosetta:") + (runningWithRosetta_ ? "true" : "false"));
  // Stays the logged reason when there is no network, since the && below then skips Load.
  std::string error = "no model";
  model_loaded_ = network_ != nullptr && network_->Load(error);
  if (!model_loaded_) Log("[IDetector] face model not loaded: " + error);
}

// A request still waiting in the queue sees this and returns without touching the network; one
// past that check runs to its end.
IDetector::~IDetector() { alive_.store(false); }

void IDetector::Log(const std::string& line) const { system_log_(line); }

void IDetector::detect(const Nv12View& frame) {
  const double width = frame.width;
  const double height = frame.height;
  // The acquire pairs with the release stores that end a request, so the queue has finished
  // reading frame_ before it is overwritten. Testing here and setting the flag further down are
  // separate steps, so calls must not overlap each other.
  if (inDetect_.load(std::memory_order_acquire)) return;
  if (!model_loaded_) return;
  // A failed copy leaves the gate open and the recorded time and size unchanged, so the next frame
  // gets its own try.
  if (!frame_.CopyFrom(frame)) {
    Log("[IDetector] frame " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
        " is not a usable NV12 frame");
    return;
  }
  Log("[IDetector] Start FD");
  {
    std::lock_guard lock(request_mutex_);
    time_ = NowMilliseconds();
    src_width_ = width;
    src_height_ = height;
  }
  // Set before posting: a fast request could otherwise clear the flag first, and this store would
  // then leave it set for good. If the post is refused, nothing else would clear it, so it is
  // reset here.
  inDetect_.store(true, std::memory_order_release);
  if (!visionQueue_.Post([this] { performVisionRequest(); })) inDetect_.store(false, std::memory_order_release);
}

void IDetector::performVisionRequest() {
  if (!alive_.load()) return;
  std::string error;
  const bool done = network_->Run(frame_.View(), srcType_.load(), faces_, error);
  if (!done) {
    // Back to idle, so that the next detection frame starts a new request; nothing published.
    Log("[IDetector] request failed: " + error);
    inDetect_.store(false, std::memory_order_release);
    return;
  }
  handleFaceDetectorOutput(faces_);
}

void IDetector::handleFaceDetectorOutput(std::vector<DetectorRect>& faces) {
  const std::vector<std::string>& names = network_->output_names();
  const std::vector<cv::Mat>& outputs = network_->outputs();
  for (size_t i = 0; i < outputs.size() && i < names.size(); ++i) {
    diagnostics_("[" + names[i] + "][float32] is => " + ketrel::decoding::DescribeShape(outputs[i]));
  }
  {
    std::lock_guard lock(result_mutex_);
    // The swap publishes without copying and leaves the previous list in faces_ for the next run.
    // A result nobody collected is replaced, not queued.
    origRects_.swap(faces);
    rectsCount_ = static_cast<std::int64_t>(origRects_.size());
    isUpdated_ = true;
  }
  double started = 0.0;
  {
    std::lock_guard lock(request_mutex_);
    started = time_.value_or(0.0);
  }
  Log("[IDetector] Stop FD observations");
  Log("[IDetector] Duration:" + ShortestDecimal(NowMilliseconds() - started) + " ms");
  // Comes last, because from here detect may overwrite the start time and start a run that changes
  // the network's outputs. Whoever sees the flag cleared after a successful run also finds its
  // result published.
  inDetect_.store(false, std::memory_order_release);
}

std::int64_t IDetector::rectsCount() const {
  std::lock_guard lock(result_mutex_);
  return rectsCount_;
}

bool IDetector::isUpdated() const {
  std::lock_guard lock(result_mutex_);
  return isUpdated_;
}

void IDetector::setIsUpdated(bool updated) {
  std::lock_guard lock(result_mutex_);
  isUpdated_ = updated;
}

std::vector<DetectorRect> IDetector::origRects() const {
  std::lock_guard lock(result_mutex_);
  return origRects_;
}

bool IDetector::TakeResult(std::vector<DetectorRect>& rects) {
  std::lock_guard lock(result_mutex_);
  // Test, clear and copy share one lock, so a result published meanwhile cannot lose its flag, as
  // it could with separate isUpdated, origRects and setIsUpdated calls. A run that found no faces
  // still answers true, with an empty list.
  if (!isUpdated_) return false;
  isUpdated_ = false;
  rects.assign(origRects_.begin(), origRects_.begin() + static_cast<std::ptrdiff_t>(rectsCount_));
  return true;
}

double IDetector::src_width() const {
  std::lock_guard lock(request_mutex_);
  return src_width_;
}

double IDetector::src_height() const {
  std::lock_guard lock(request_mutex_);
  return src_height_;
}

std::optional<double> IDetector::time() const {
  std::lock_guard lock(request_mutex_);
  return time_;
}

// The queue is serial, so this empty task gets its turn only after everything posted earlier.
void IDetector::WaitForRequest() { visionQueue_.PostAndWait([] {}); }
