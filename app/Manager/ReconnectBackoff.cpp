/*
 * Doubles the wait up to a ceiling: by default 250, 500, 1000, 2000, 4000, then 8000 ms until
 * reset.
 */
#include "Manager/ReconnectBackoff.h"

#include <algorithm>

// Zero would never grow by doubling, hence the 1 ms floor.
ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(std::max(first, std::chrono::milliseconds{1})), longest_(std::max(longest, first_)), upcoming_(first_) {}

std::chrono::milliseconds ReconnectBackoff::next() {
  const auto delay = upcoming_;
  upcoming_ = std::min(upcoming_ * 2, longest_);
  return delay;
}

void ReconnectBackoff::reset() { upcoming_ = first_; }
