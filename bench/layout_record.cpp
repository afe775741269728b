// Records every call the vision service makes on the layout engine over a sample clip, with the
// steady clock's millisecond stamp, for layout_replay. The run walks through every display mode
// and focus pattern, with the voice moving around the room, beamforming, mirror, grid merge,
// pins, a hand-drawn region and name tags switched on and off on the way.
//   layout_record --out FILE [--clip FILE] [--frames N] [--stint N] [--180] [--fast]
// --stint: frames per step of the walk (default 30); --180: run the clip as a 180-degree camera;
// --fast: no pacing (the stamps then step by the frame time, not by 33 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClipFrames.h"
#include "IKetrelServiceManage.h"
#include "LayoutReplay/RecordingLayout.h"
#include "SampleSupport.h"
#include "dispatch/ManualMainQueue.h"

namespace {

// The steady clock never runs backwards or jumps with the system time, so neither do the stamps
// taken from it.
class SteadyMs : public LayoutClock {
 public:
  int64_t NowMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

// The engine's own objects, with the two layout objects wrapped in recorders.
class RecordingEngine final : public KetrelObjectFactory {
 public:
  explicit RecordingEngine(LayoutCallLog& log) : log_(log) {}

  IKETREL_FRAME_MANAGER* CreateFrameManager() override { return real_.CreateFrameManager(); }
  IKETREL_DETECTOR* CreateDetector() override { return real_.CreateDetector(); }
  IKETREL_TRACKER* CreateTracker() override { return real_.CreateTracker(); }
  IKETREL_FACE_RECOGNIZER* CreateRecognizer() override { return real_.CreateRecognizer(); }
  IKETREL_LAYOUT* CreateLayout() override {
    // The engine's own pointer is kept beside the wrapper because Release has to give back the
    // object the engine made, not the recorder around it. There is one slot, so a layout must be
    // released before the next is created.
    layout_inner_ = real_.CreateLayout();
    if (!layout_inner_) return nullptr;
    layout_ = std::make_unique<RecordingLayout>(*layout_inner_, log_);
    return layout_.get();
  }
  IKETREL_LAYOUT_SETTING* CreateLayoutSetting() override {
    setting_inner_ = real_.CreateLayoutSetting();
    if (!setting_inner_) return nullptr;
    setting_ = std::make_unique<RecordingLayoutSetting>(*setting_inner_, log_);
    return setting_.get();
  }

  void Release(IKETREL_FRAME_MANAGER* object) override { real_.Release(object); }
  void Release(IKETREL_DETECTOR* object) override { real_.Release(object); }
  void Release(IKETREL_TRACKER* object) override { real_.Release(object); }
  void Release(IKETREL_FACE_RECOGNIZER* object) override { real_.Release(object); }
  // The argument is the wrapper that CreateLayout returned, which the real factory did not make,
  // so it is ignored and the stored inner object is released instead. After the reset layout()
  // returns null, which is why its callers test it.
  void Release(IKETREL_LAYOUT*) override {
    real_.Release(layout_inner_);
    layout_.reset();
  }
  void Release(IKETREL_LAYOUT_SETTING*) override {
    real_.Release(setting_inner_);
    setting_.reset();
  }

  // The recording layout object, for the calls no service method makes (customize mode, name
  // tags without recognition).
  RecordingLayout* layout() { return layout_.get(); }

 private:
  KetrelObjectFactory& real_ = KetrelObjectFactory::Exported();
  // Held by reference: the log has to outlive this factory and the recorders made with it, so main
  // declares it first.
  LayoutCallLog& log_;
  IKETREL_LAYOUT* layout_inner_ = nullptr;
  IKETREL_LAYOUT_SETTING* setting_inner_ = nullptr;
  std::unique_ptr<RecordingLayout> layout_;
  std::unique_ptr<RecordingLayoutSetting> setting_;
};

struct Options {
  std::string clip = std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi";
  std::string out;
  int frames = 540;
  // Divides the frame index in main, so Parse keeps it at 1 or more; text that atoi reads as 0
  // becomes 1.
  int stint = 30;
  bool as_180 = false;
  bool fast = false;
};

// An unknown argument, or an option whose value is absent, clears the output name and ends the
// loop. It then takes the same path as a call without --out: the usage line and exit code 2.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--clip" && has_value) o.clip = argv[++i];
    else if (arg == "--out" && has_value) o.out = argv[++i];
    else if (arg == "--frames" && has_value) o.frames = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--stint" && has_value) o.stint = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--180") o.as_180 = true;
    else if (arg == "--fast") o.fast = true;
    else o.out.clear(), i = argc;
  }
  if (o.out.empty()) {
    std::fprintf(stderr, "usage: layout_record --out FILE [--clip FILE] [--frames N] [--stint N] [--180] [--fast]\n");
    std::exit(2);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  int width = 0, height = 0;
  const auto frames = LoadClipFrames(options.clip, width, height, 60);
  if (frames.empty()) {
    std::fprintf(stderr, "layout_record: cannot read %s (run scripts/setup and build the sample clips)\n",
                 options.clip.c_str());
    return 1;
  }
  // Opening the stream truncates the file, so this waits until the clip has been read; an
  // unreadable clip leaves an earlier recording as it was.
  std::ofstream file(options.out);
  if (!file) {
    std::fprintf(stderr, "layout_record: cannot write %s\n", options.out.c_str());
    return 1;
  }

  // Declaration order matters from here to the service. Locals are destroyed in reverse, so the
  // service goes first, then the queue and engine it was given by pointer, then the log, and the
  // clock and file last.
  const SteadyMs clock;
  LayoutCallLog log(file, clock, IKetrelServiceManage::DefaultResourceFolder().string());
  RecordingEngine engine(log);
  ManualMainQueue main_queue;
  IKetrelServiceManage::Dependencies deps;
  deps.main_queue = &main_queue;
  deps.engine = &engine;
  deps.console = [](const std::string&) {};
  deps.system_log = [](const std::string&) {};
  IKetrelServiceManage service(deps);
  service.initManager();
  const bool is_360 = !options.as_180;
  service.setup(width, height, 1280, 720, 1280, 320, width, height, is_360, nullptr);
  service.SetDetectResultOverlappingThreshold(0.3f);
  service.EnableAutoDetectTracking();
  service.enableSmallVideoWindow(true);
  service.addLayoutObservable([](const LayoutResult&) {});
  service.enableAutoDetect(true, 500);
  service.EnableBeamforming(true);

  // One step of the walk per stint; each sets what it changes and leaves the rest.
  const auto scale_x = [&](int x) { return x * width / 4992; };
  // Both helpers take coordinates of a 4992 x 1248 picture and scale them to the clip, rounding
  // down. In a clip 2496 wide, x = 1200 becomes 600.
  const auto scale_y = [&](int y) { return y * height / 1248; };
  const std::vector<std::function<void()>> steps = {
      [&] { service.setDisplayMode(10); },
      [&] {
        service.setDisplayMode(11);
        service.setFitMode(10);
        service.SetFocusModeManualRect(scale_x(1200), scale_y(200), scale_x(1400), scale_y(800));
      },
      [&] { service.setFitMode(11); },
      [&] { service.setFitMode(12); },
      [&] { service.setDisplayMode(12); },
      [&] {
        // Merging stays off through the following steps until the one that returns to display mode
        // 12 turns it on again.
        service.EnableROIAutoMerge(false);
        service.SetMaxGridCount(9);
      },
      [&] {
        service.setDisplayMode(13);
        service.SetFocusModeManualRect(scale_x(2400), scale_y(150), scale_x(1600), scale_y(900));
      },
      [&] {
        service.setDisplayMode(14);
        service.AddNewRect(scale_x(800), scale_y(300), scale_x(1100), scale_y(900));
      },
      [&] {
        service.setDisplayMode(15);
        service.SpeakerModeTransitionAlways(true);
      },
      [&] { service.setDisplayMode(16); },
      [&] { service.setDisplayMode(17); },
      [&] { service.setDisplayMode(18); },
      [&] {
        // This goes straight to the recorder, past the service, and is skipped when no layout
        // object exists. The next step sets a mode through the service again.
        if (RecordingLayout* layout = engine.layout()) layout->SetDisplayMode(4);  // no display id reaches it
      },
      [&] {
        // The mirror set here also holds during the next step and is taken back in the one after
        // it; name tags stay enabled to the end of the list.
        service.setDisplayMode(10);
        service.EnableNameTag(true);
        service.setMirror(true);
        service.PinRect(0);
        service.setContentOffset(width / 3);
        if (!is_360) service.SetHeightOffsetFor180Video(height / 5);
      },
      [&] {
        service.setDisplayMode(12);
        service.EnableROIAutoMerge(true);
        service.EnableBeamforming(false);
      },
      [&] {
        service.EnableBeamforming(true);
        service.setMirror(false);
        service.setDisplayMode(17);
      },
      [&] {
        service.setDisplayMode(13);
        service.SetPIPSmallWindowSize(3);
      },
      [&] {
        service.setDisplayMode(11);
        service.setFitMode(11);
        service.SetTransitionFrameCount(4);
      },
      [&] { service.setDisplayMode(14); },
  };

  const auto period = std::chrono::milliseconds(33);
  // Deadlines are absolute and start at the present moment. The first frame goes out at once, and
  // after a slow frame the sleeps return immediately until the run has caught up, so delays do not
  // add up.
  auto next = std::chrono::steady_clock::now();
  for (int k = 0; k < options.frames; ++k) {
    // The walk wraps around its 19 steps: with a stint of 30, frame 0 runs the first, frame 30 the
    // second and frame 570 the first again. Settings are not reset at the wrap, so a second round
    // starts from what the first one left.
    if (k % options.stint == 0) steps[static_cast<size_t>(k / options.stint) % steps.size()]();
    // The voice walks around the room and falls silent now and then.
    service.setAngle(((k * 7) % 360) - 180, (k / 12) % 4 != 3 ? 1 : 0);
    // Tags are set on frames 20, 65, 110 and so on, for the ids the recorder reports at that
    // moment.
    if (k % 45 == 20 && engine.layout()) {
      int n = 0;
      for (int id : engine.layout()->LastRectIds()) {
        // The counter gives every second id a two-line name, so both one-line and two-line tags
        // appear as soon as there are two ids.
        const std::string name = "Person " + std::to_string(id) + (n++ % 2 ? "\nSecond line" : "");
        engine.layout()->SetNameTag(id, name.c_str(), "Company", "Title");
      }
    }
    if (!options.fast) {
      std::this_thread::sleep_until(next);
      next += period;
    }
    const auto& nv12 = frames[static_cast<size_t>(k) % frames.size()];
    bool done = false;
    // The completion writes to the local flag by reference, so this pass of the loop must not end
    // before it has been called. Waiting for it also keeps a single frame in flight.
    service.imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(nv12, width, height), [&] { done = true; });
    while (!done) {
      if (main_queue.Drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // The queue is drained after the release and before the locals go away, so work still queued for
  // it runs while the service and engine objects exist.
  service.releaseKetrelInst();
  while (main_queue.Drain() > 0) {
  }
  // Flushing pushes buffered text out now, so that a failed write, on a full disk for instance,
  // shows in the stream state that decides the exit code.
  file.flush();
  std::printf("layout_record: %s (%d x %d%s), %d frames, %lld calls -> %s\n", options.clip.c_str(), width, height,
              is_360 ? "" : ", as 180", options.frames, static_cast<long long>(log.lines()), options.out.c_str());
  return file ? 0 : 1;
}
