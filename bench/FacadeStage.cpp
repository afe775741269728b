/*
 * Drives the vision service one frame at a time, acting as the application's main thread. Frame
 * hands over a picture and then drains the main queue until the completion has run. Along the way
 * the service reports stage times, which StageMedians summarises, and layout results, which the
 * observer writes to the CSV. The observer labels its rows from index_ and display_id_, so both
 * must be set before the frame they describe is submitted.
 */
#include "FacadeStage.h"

#include <algorithm>
#include <thread>

namespace {

// The callbacks keep raw pointers to the stage's queue, mutex and map. These members are declared
// before facade_, so they are built before the service and destroyed after it.
IKetrelServiceManage::Dependencies StageDependencies(MainQueue* main, std::mutex* mutex,
                                                      std::map<std::string, std::vector<double>>* stages) {
  IKetrelServiceManage::Dependencies deps;
  deps.main_queue = main;
  deps.console = [](const std::string&) {};
  deps.system_log = [](const std::string&) {};
  // Takes the same mutex as StageMedians, because samples may be appended while the medians are
  // being read.
  deps.stage_time = [mutex, stages](const char* stage, std::chrono::nanoseconds took) {
    std::lock_guard lock(*mutex);
    (*stages)[stage].push_back(std::chrono::duration<double, std::milli>(took).count());
  };
  return deps;
}

}  // namespace

FacadeStage::FacadeStage(int width, int height, bool is_360, int detect_interval_ms, const std::string& regions_csv)
    : width_(width),
      height_(height),
      csv_(regions_csv),
      regions_csv_(regions_csv),
      facade_(StageDependencies(&main_, &stage_mutex_, &stage_ms_)) {
  facade_.initManager();
  facade_.setup(width, height, 1280, 720, 1280, 320, width, height, is_360, nullptr);
  facade_.SetDetectResultOverlappingThreshold(0.3f);
  facade_.EnableAutoDetectTracking();
  facade_.enableSmallVideoWindow(true);
  facade_.setDisplayMode(display_id_);
  facade_.enableAutoDetect(true, detect_interval_ms);
  facade_.addLayoutObservable([this](const LayoutResult& r) {
    WriteRegions(index_, r, LayoutResult::kMain1, 1);
    WriteRegions(index_, r, LayoutResult::kMain2, 2);
    WriteRegions(index_, r, LayoutResult::kMain3, 3);
  });
  csv_ << "frame,display_id,list,roi_id,src_x,src_y,src_w,src_h,dst_x,dst_y,dst_w,dst_h,pin,border\n";
}

FacadeStage::~FacadeStage() { facade_.releaseKetrelInst(); }

double FacadeStage::Frame(const std::vector<uint8_t>& nv12, int index) {
  index_ = index;
  const auto start = std::chrono::steady_clock::now();
  bool done = false;
  // The completion writes to the local variable done by reference, so Frame must not return until
  // it has run.
  facade_.imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(nv12, width_, height_), [&] { done = true; });
  while (!done) {
    // The queue has to be drained here, since no one else runs its tasks; the thread yields only
    // when a pass found nothing to run.
    if (main_.Drain() == 0) std::this_thread::yield();
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void FacadeStage::SetDisplayMode(int64_t display_id) {
  display_id_ = display_id;
  facade_.setDisplayMode(display_id);
}

std::vector<std::pair<std::string, double>> FacadeStage::StageMedians() const {
  std::lock_guard lock(stage_mutex_);
  std::vector<std::pair<std::string, double>> medians;
  for (const char* stage : {"copy", "pool", "detect", "track", "layout"}) {
    auto found = stage_ms_.find(stage);
    if (found == stage_ms_.end() || found->second.empty()) continue;
    // Works on a copy because nth_element reorders its input, and the recorded samples should stay
    // in order of arrival.
    std::vector<double> samples = found->second;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    // For an even count this is the upper of the two middle values: samples 1, 2, 3 and 4 give
    // index 2, so 3.
    medians.emplace_back(stage, samples[samples.size() / 2]);
  }
  return medians;
}

// Writes one row per region pair, source rectangle before destination, in the column order of the
// header written by the constructor.
void FacadeStage::WriteRegions(int index, const LayoutResult& result, LayoutResult::List list, int type) {
  for (const RoiPairRecord& record : result.pairs(list)) {
    const KetrelRoiPair pair = result.roiPair(record);
    const DictRect& s = pair.src_rect().rect();
    const DictRect& t = pair.dst_rect().rect();
    csv_ << index << ',' << display_id_ << ',' << type << ',' << pair.roi_id() << ',' << s.x << ',' << s.y << ','
         << s.width << ',' << s.height << ',' << t.x << ',' << t.y << ',' << t.width << ',' << t.height << ','
         << pair.has_pin_icon() << ',' << pair.has_border() << '\n';
  }
}
