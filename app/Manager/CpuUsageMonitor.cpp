/*
 * Turns cumulative processor tick counters into a load percentage and steers a level from it. Each
 * timer tick reads the counters, compares them with the previous sample, and feeds the percentage
 * to a short and a long window whose averages decide the level. The getters take the same lock as
 * the update, while the level itself is atomic.
 */
#include "Manager/CpuUsageMonitor.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t kOneMinute = 60;
constexpr std::size_t kThreeMinutes = 180;

// The window's average once it holds `size` samples (its oldest then leaves); else unchanged.
void Slide(CpuUsageMonitor::Queue& queue, std::size_t size, float& average) {
  // The sample just pushed counts towards the size, so the first average appears with the 60th or
  // 180th sample; dropping the oldest afterwards leaves room for the next.
  if (queue.array.size() < size) return;
  float sum = 0;
  for (int sample : queue.array) sum += static_cast<float>(sample);
  average = sum / static_cast<float>(queue.array.size());
  queue.array.pop_front();
}

}  // namespace

CpuUsageMonitor::CpuUsageMonitor(CpuTickSource& source, Scheduler& scheduler, unsigned cpuCount)
    : source_(source), numCPUs_(cpuCount == 0 ? 1 : cpuCount) {
  updateTimer_ = scheduler.scheduleRepeating(std::chrono::seconds(1), [this] { updateInfo(); });
}

void CpuUsageMonitor::updateInfo() {
  // A failed read leaves the windows and the previous counters alone, so the next good sample
  // measures the load across the whole gap.
  if (!source_.read(cpuInfo_)) {
    std::puts("Error!");
    return;
  }
  std::lock_guard lock(CPUUsageLock_);
  // Without a previous sample of equal size, deltas start from zero and the result is the load
  // over the counters' whole totals.
  const bool hasPrevious = prevCpuInfo_.size() == cpuInfo_.size();
  std::uint64_t inUseSum = 0, totalSum = 0;
  for (std::size_t cpu = 0; cpu < std::min<std::size_t>(numCPUs_, cpuInfo_.size()); ++cpu) {
    const CpuTicks& now = cpuInfo_[cpu];
    const CpuTicks before = hasPrevious ? prevCpuInfo_[cpu] : CpuTicks{};
    // Counters only grow; a processor that went offline and back can restart them.
    auto delta = [](std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : 0; };
    // With deltas of 30 user, 10 system, 0 nice and 60 idle, 40 of 100 ticks are in use, giving 40
    // %.
    const std::uint64_t inUse =
        delta(now.user, before.user) + delta(now.system, before.system) + delta(now.nice, before.nice);
    inUseSum += inUse;
    totalSum += inUse + delta(now.idle, before.idle);
  }
  // No ticks at all (two samples within one tick) reads as idle rather than as 0 / 0.
  usagePercentage_ =
      totalSum == 0 ? 0
                    : static_cast<int>(std::lround(static_cast<float>(inUseSum) / static_cast<float>(totalSum) * 100.0f));
  cpu_usage_queue_one_min_.array.push_back(usagePercentage_);
  cpu_usage_queue_three_min_.array.push_back(usagePercentage_);
  Slide(cpu_usage_queue_one_min_, kOneMinute, current_cpu_usage_average_one_min_);
  Slide(cpu_usage_queue_three_min_, kThreeMinutes, current_cpu_usage_average_three_min_);

  // The value -1 marks a window that has not filled yet; the checks below skip it, since -1 would
  // otherwise pass as below 40.
  auto restartWindows = [&] {
    cpu_usage_queue_one_min_.array.clear();
    cpu_usage_queue_three_min_.array.clear();
    current_cpu_usage_average_one_min_ = -1;
    current_cpu_usage_average_three_min_ = -1;
  };
  if (current_cpu_usage_average_one_min_ != -1 && current_cpu_usage_average_one_min_ >= 50) {
    // The restart happens even when the level is already at its limit.
    restartWindows();
    qosLevel_ = std::min(qosLevel_.load() + 1, 3);
  } else if (current_cpu_usage_average_three_min_ != -1 && current_cpu_usage_average_three_min_ < 40) {
    restartWindows();
    qosLevel_ = std::max(qosLevel_.load() - 1, 0);
  }
  // The current counters become the next baseline, and the old vector is reused for the next read.
  std::swap(prevCpuInfo_, cpuInfo_);
}

int CpuUsageMonitor::usagePercentage() const {
  std::lock_guard lock(CPUUsageLock_);
  return usagePercentage_;
}

float CpuUsageMonitor::averageOneMinute() const {
  std::lock_guard lock(CPUUsageLock_);
  return current_cpu_usage_average_one_min_;
}

float CpuUsageMonitor::averageThreeMinutes() const {
  std::lock_guard lock(CPUUsageLock_);
  return current_cpu_usage_average_three_min_;
}
