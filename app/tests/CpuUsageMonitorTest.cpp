#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Manager/CpuUsageMonitor.h"
#include "dispatch/ManualScheduler.h"

using namespace std::chrono_literals;

namespace {

// Two processors whose counters move so that each second's sample reads the scripted load.
class ScriptedTicks : public CpuTickSource {
 public:
  bool read(std::vector<CpuTicks>& ticks) override {
    if (failing) return false;
    for (auto& cpu : cpus_) {
      cpu.user += static_cast<std::uint64_t>(load);
      cpu.idle += static_cast<std::uint64_t>(100 - load);
    }
    ticks = cpus_;
    return true;
  }
  int load = 0;
  bool failing = false;

 private:
  std::vector<CpuTicks> cpus_ = std::vector<CpuTicks>(2);
};

struct Monitor {
  ScriptedTicks ticks;
  ManualScheduler scheduler;
  CpuUsageMonitor monitor{ticks, scheduler, 2};

  // `seconds` samples at `load` percent.
  void run(int load, int seconds) {
    ticks.load = load;
    scheduler.advance(std::chrono::seconds(seconds));
  }
};

}  // namespace

TEST(CpuUsageMonitor, AFullMinuteAtHalfLoadRaisesTheLevelAndRestartsTheWindows) {
  Monitor m;
  m.run(100, 1);  // the first sample has no previous one: whatever the counters say
  m.run(55, 58);
  EXPECT_EQ(m.monitor.qosLevel(), 0);
  EXPECT_EQ(m.monitor.averageOneMinute(), -1);
  m.run(55, 1);  // the sixtieth sample
  EXPECT_EQ(m.monitor.qosLevel(), 1);
  EXPECT_EQ(m.monitor.averageOneMinute(), -1);
  EXPECT_EQ(m.monitor.usagePercentage(), 55);
}

TEST(CpuUsageMonitor, LevelBoundsAndThresholds) {
  struct Case { int startLevelMinutes; int load; int seconds; int expected; };
  // Exactly 50 raises; exactly 40 does not lower; the level stays within 0..3.
  for (const Case c : {Case{0, 50, 60, 1}, Case{0, 49, 60, 0}, Case{0, 90, 300, 3}, Case{0, 10, 600, 0}}) {
    Monitor m;
    m.ticks.load = c.load;
    m.scheduler.advance(std::chrono::seconds(c.seconds));
    EXPECT_EQ(m.monitor.qosLevel(), c.expected) << c.load << "% for " << c.seconds << " s";
  }
  Monitor m;
  m.run(90, 60 * 3);  // up to 3
  ASSERT_EQ(m.monitor.qosLevel(), 3);
  m.run(40, 180);
  EXPECT_EQ(m.monitor.qosLevel(), 3);
  m.run(39, 1);  // the sliding window now averages just below 40
  EXPECT_EQ(m.monitor.qosLevel(), 2);
  m.run(10, 179);
  EXPECT_EQ(m.monitor.qosLevel(), 2);  // a change restarts the windows: 180 new samples needed
  m.run(10, 1);
  EXPECT_EQ(m.monitor.qosLevel(), 1);
}

TEST(CpuUsageMonitor, AFailedReadChangesNothing) {
  Monitor m;
  m.ticks.failing = true;
  m.run(80, 120);
  EXPECT_EQ(m.monitor.usagePercentage(), 0);
  EXPECT_EQ(m.monitor.qosLevel(), 0);
}

TEST(ProcStatCpuTicks, ReadsEachProcessorLine) {
  const auto path = std::filesystem::temp_directory_path() / ("stat-" + std::to_string(::getpid()));
  std::ofstream(path) << "cpu  10 1 20 300 0 0 0 0 0 0\n"
                         "cpu0 4 1 8 100 5 0 0 0 0 0\n"
                         "cpu1 6 0 12 200 0 0 0 0 0 0\n"
                         "intr 12345\n";
  ProcStatCpuTicks source(path.string());
  std::vector<CpuTicks> ticks;
  ASSERT_TRUE(source.read(ticks));
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0].user, 4u);
  EXPECT_EQ(ticks[0].nice, 1u);
  EXPECT_EQ(ticks[0].system, 8u);
  EXPECT_EQ(ticks[1].idle, 200u);
  std::filesystem::remove(path);
  EXPECT_FALSE(source.read(ticks));
  EXPECT_TRUE(ProcStatCpuTicks().read(ticks));
  EXPECT_GE(ticks.size(), 1u);
}
