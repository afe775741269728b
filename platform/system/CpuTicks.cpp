/*
 * Parses the per-processor lines of a /proc/stat-format file into tick counters, and asks sysconf
 * for the processor count.
 */
#include "system/CpuTicks.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

bool ProcStatCpuTicks::read(std::vector<CpuTicks>& ticks) {
  std::ifstream in(path_);
  if (!in) return false;
  ticks.clear();
  std::string line;
  while (std::getline(in, line)) {
    // "cpu" alone is the sum over all processors; "cpuN" one processor.
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line);
    std::string name;
    CpuTicks cpu;
    // The file's order is user, nice, system, idle, unlike the struct's: "cpu0 10 2 5 80" gives
    // system 5 and idle 80. Later columns are ignored.
    if (!(fields >> name >> cpu.user >> cpu.nice >> cpu.system >> cpu.idle)) return false;
    ticks.push_back(cpu);
  }
  return !ticks.empty();
}

unsigned ConfiguredCpuCount() {
  const long count = sysconf(_SC_NPROCESSORS_CONF);
  return count > 0 ? static_cast<unsigned>(count) : 1u;
}
