// The vision path as the camera drives it: a sample clip handed to the vision service at 30
// frames a second, one frame in flight, detection on its interval, the layout arrays received
// on a main queue. Reports the cores the whole process used (CPU of every thread over the wall
// time, from getrusage), detections requested, run and skipped, per-stage times, and the heap
// allocations the layout step makes on a warm frame.
//   paced_vision [--clip FILE] [--seconds S] [--interval MS] [--fps F] [--warmup S]
// Run it on the cores it is meant for: taskset -c 0-3 paced_vision ...
// On a loaded machine the wall-time stage figures stretch; the CPU figures hold better.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>


#include "ClipFrames.h"
#include "IKetrelServiceManage.h"
#include "ProcessCpu.h"
#include "SampleSupport.h"
#include "dispatch/ManualMainQueue.h"

// Heap allocations of the calling thread, to tell those of the layout step.
namespace {
thread_local long t_allocations = 0;
}  // namespace

// The counting operator new pairs malloc with the library's free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Wall = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

struct Options {
  std::string clip = std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi";
  double seconds = 20.0;
  double warmup = 3.0;
  int interval_ms = 1000;
  double fps = 30.0;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--clip" && has_value) o.clip = argv[++i];
    else if (arg == "--seconds" && has_value) o.seconds = std::max(1.0, std::atof(argv[++i]));
    else if (arg == "--warmup" && has_value) o.warmup = std::max(0.0, std::atof(argv[++i]));
    else if (arg == "--interval" && has_value) o.interval_ms = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--fps" && has_value) o.fps = std::clamp(std::atof(argv[++i]), 1.0, 240.0);
    else {
      std::fprintf(stderr, "usage: paced_vision [--clip FILE] [--seconds S] [--interval MS] [--fps F] [--warmup S]\n");
      std::exit(2);
    }
  }
  return o;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  int width = 0, height = 0;
  const auto frames = LoadClipFrames(options.clip, width, height, 24);
  if (frames.empty()) {
    std::fprintf(stderr, "paced_vision: cannot read %s (run scripts/setup and build corvalle_sample)\n",
                 options.clip.c_str());
    return 1;
  }

  ManualMainQueue main_queue;
  std::mutex stage_mutex;
  std::map<std::string, std::vector<double>> stages;
  bool measuring = false;
  // The layout step runs on the processing thread right after the tracking step reports.
  long allocations_before_layout = 0;
  std::vector<double> layout_allocations;
  IKetrelServiceManage::Dependencies deps;
  deps.main_queue = &main_queue;
  deps.console = [](const std::string&) {};
  deps.system_log = [](const std::string&) {};
  deps.stage_time = [&](const char* stage, std::chrono::nanoseconds took) {
    const long allocations = t_allocations;
    std::lock_guard lock(stage_mutex);
    if (measuring && std::strcmp(stage, "layout") == 0) {
      layout_allocations.push_back(static_cast<double>(allocations - allocations_before_layout));
    }
    if (measuring) stages[stage].push_back(Ms(took).count());
    if (std::strcmp(stage, "track") == 0) allocations_before_layout = t_allocations;
  };
  IKetrelServiceManage service(deps);
  service.initManager();
  service.setup(width, height, 1280, 720, 1280, 320, width, height, width == 2 * height * 2, nullptr);
  service.SetDetectResultOverlappingThreshold(0.3f);
  service.EnableAutoDetectTracking();
  service.enableSmallVideoWindow(true);
  service.setDisplayMode(10);
  service.addLayoutObservable([](const LayoutResult&) {});
  service.enableAutoDetect(true, options.interval_ms);

  const auto period = std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(1.0 / options.fps));
  const int warmup_frames = static_cast<int>(options.warmup * options.fps);
  const int measured_frames = static_cast<int>(options.seconds * options.fps);
  std::vector<double> frame_ms, detect_pool_ms, other_pool_ms;
  int late = 0;
  IKetrelServiceManage::DetectionCounts counts_start{};
  Ms cpu_start{};
  Wall::time_point wall_start{};
  auto next = Wall::now();
  for (int k = 0; k < warmup_frames + measured_frames; ++k) {
    if (k == warmup_frames) {
      std::lock_guard lock(stage_mutex);
      measuring = true;
      counts_start = service.detectionCounts();
      cpu_start = ProcessCpuTime();
      wall_start = Wall::now();
    }
    std::this_thread::sleep_until(next);
    next += period;
    const auto& nv12 = frames[static_cast<size_t>(k) % frames.size()];
    const auto before = service.detectionCounts();
    size_t pool_samples = 0;
    {
      std::lock_guard lock(stage_mutex);
      pool_samples = stages["pool"].size();
    }
    const auto start = Wall::now();
    bool done = false;
    service.imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(nv12, width, height), [&] { done = true; });
    // Sleep between looks at the main queue: spinning here would count as vision CPU.
    while (!done) {
      if (main_queue.Drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!measuring) continue;
    const double took = Ms(Wall::now() - start).count();
    frame_ms.push_back(took);
    if (Wall::now() > next) ++late;
    std::lock_guard lock(stage_mutex);
    const auto& pool = stages["pool"];
    if (pool.size() > pool_samples) {
      (service.detectionCounts().requested > before.requested ? detect_pool_ms : other_pool_ms).push_back(pool.back());
    }
  }
  const double wall_s = std::chrono::duration<double>(Wall::now() - wall_start).count();
  const double cpu_s = (ProcessCpuTime() - cpu_start).count() / 1000.0;
  const auto counts = service.detectionCounts();

  // A memcpy of one whole frame, the yardstick for getting a frame into the pool.
  std::vector<uint8_t> copy(frames[0].size());
  std::vector<double> memcpy_ms;
  for (int i = 0; i < 30; ++i) {
    const auto t0 = Wall::now();
    std::memcpy(copy.data(), frames[static_cast<size_t>(i) % frames.size()].data(), copy.size());
    memcpy_ms.push_back(Ms(Wall::now() - t0).count());
  }
  const double memcpy_median = Quantile(memcpy_ms, 0.5);

  std::printf("clip: %s (%d x %d), %.0f fps for %.0f s after %.0f s warm-up, detection every %d ms\n",
              options.clip.c_str(), width, height, options.fps, options.seconds, options.warmup, options.interval_ms);
  std::printf("cores used (CPU of all threads / wall): %.2f (%.1f s CPU over %.1f s)\n", cpu_s / wall_s, cpu_s, wall_s);
  std::printf("detections: requested %lld, run %lld, skipped %lld\n",
              static_cast<long long>(counts.requested - counts_start.requested),
              static_cast<long long>(counts.run - counts_start.run),
              static_cast<long long>(counts.skipped - counts_start.skipped));
  std::printf("frames: %zu, median %.2f ms, p95 %.2f ms hand-in to completion, %d past their slot\n", frame_ms.size(),
              Quantile(frame_ms, 0.5), Quantile(frame_ms, 0.95), late);
  std::printf("into the pool: detection frames median %.2f ms = %.2fx a memcpy of the frame (%.2f ms); other frames %.2f ms\n",
              Quantile(detect_pool_ms, 0.5), memcpy_median > 0 ? Quantile(detect_pool_ms, 0.5) / memcpy_median : 0.0,
              memcpy_median, Quantile(other_pool_ms, 0.5));
  std::printf("stages, median / p95 ms:");
  for (const char* stage : {"copy", "pool", "detect", "track", "layout"}) {
    const auto found = stages.find(stage);
    if (found == stages.end() || found->second.empty()) continue;
    std::printf(" %s %.3f / %.3f", stage, Quantile(found->second, 0.5), Quantile(found->second, 0.95));
  }
  std::printf("\n");
  double allocation_sum = 0;
  for (double n : layout_allocations) allocation_sum += n;
  std::printf("layout step heap allocations per frame: mean %.2f, median %.0f, max %.0f\n",
              layout_allocations.empty() ? 0.0 : allocation_sum / static_cast<double>(layout_allocations.size()),
              Quantile(layout_allocations, 0.5), Quantile(layout_allocations, 1.0));
  const auto regions = service.rectManager() ? service.rectManager()->GetRegions().size() : 0;
  std::printf("regions at the end: %zu\n", regions);
  service.releaseKetrelInst();
  return 0;
}
