#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "dispatch/Scheduler.h"
#include "system/CpuTicks.h"

// Samples the machine's CPU load once a second and keeps a load level from 0 (light) to 3
// (heavy): up one step when a full minute of samples averages 50 % or more, down one step when
// three full minutes average below 40 %; every change restarts both windows. The capture path
// reads `qosLevel()` on its own thread without locking.
class CpuUsageMonitor {
 public:
  struct Queue {
    std::deque<int> array;
  };

  // Samples on `scheduler` every second until destroyed.
  CpuUsageMonitor(CpuTickSource& source, Scheduler& scheduler, unsigned cpuCount = ConfiguredCpuCount());

  // One sample (the timer's work).
  void updateInfo();

  int qosLevel() const { return qosLevel_.load(); }
  int usagePercentage() const;
  float averageOneMinute() const;
  float averageThreeMinutes() const;
  // The timer, so the camera manager can stop it.
  Timer& updateTimer() { return updateTimer_; }

 private:
  CpuTickSource& source_;
  std::vector<CpuTicks> cpuInfo_;
  std::vector<CpuTicks> prevCpuInfo_;
  unsigned numCPUs_;
  Timer updateTimer_;
  mutable std::mutex CPUUsageLock_;
  int usagePercentage_ = 0;
  Queue cpu_usage_queue_one_min_;
  Queue cpu_usage_queue_three_min_;
  float current_cpu_usage_average_one_min_ = -1;
  float current_cpu_usage_average_three_min_ = -1;
  std::atomic<int> qosLevel_{0};
};
