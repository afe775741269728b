#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Cumulative CPU time counters of one processor, in clock ticks since boot.
struct CpuTicks {
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  std::uint64_t idle = 0;
  std::uint64_t nice = 0;
};

// Where the machine's per-processor load comes from: /proc/stat here, scripted values in tests.
class CpuTickSource {
 public:
  virtual ~CpuTickSource() = default;
  // One entry per processor, in processor order; false (and `ticks` unspecified) on failure.
  virtual bool read(std::vector<CpuTicks>& ticks) = 0;
};

// Reads the "cpuN" lines of a /proc/stat-format file.
class ProcStatCpuTicks final : public CpuTickSource {
 public:
  explicit ProcStatCpuTicks(std::string path = "/proc/stat") : path_(std::move(path)) {}
  bool read(std::vector<CpuTicks>& ticks) override;

 private:
  std::string path_;
};

// Processors the system has configured; 1 when it cannot tell.
unsigned ConfiguredCpuCount();
