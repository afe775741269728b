#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// Times two pieces of work in one loop, each going first every other iteration, so both see the
// same machine and neither gains from the other's warm caches. Adds the counters
// `<ours>_ms` and `<theirs>_ms` (mean milliseconds) and `ratio` (ours over theirs).
template <typename Ours, typename Theirs>
void RunAlternately(benchmark::State& state, const std::string& oursName, Ours&& ours, const std::string& theirsName,
                    Theirs&& theirs) {
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0.0, theirsSeconds = 0.0;
  bool oursFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    oursFirst ? ours() : theirs();
    const auto t1 = Clock::now();
    oursFirst ? theirs() : ours();
    const auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(oursFirst ? t1 - t0 : t2 - t1).count();
    theirsSeconds += std::chrono::duration<double>(oursFirst ? t2 - t1 : t1 - t0).count();
    oursFirst = !oursFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[oursName + "_ms"] = oursSeconds / n * 1e3;
  state.counters[theirsName + "_ms"] = theirsSeconds / n * 1e3;
  state.counters["ratio"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0.0;
}
