#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

// One pending request of a kind, with its id: a later request of the same kind replaces an
// earlier one that has not been taken yet. Flag and id live in one atomic word, so a taker
// never pairs one request's flag with another's id.
class PendingRequest {
 public:
  void Post(int id) { word_.store(kPending | static_cast<uint32_t>(id)); }
  std::optional<int> Take() {
    const uint64_t word = word_.exchange(0);
    if ((word & kPending) == 0) return std::nullopt;
    return static_cast<int>(static_cast<uint32_t>(word));
  }
  bool IsPending() const { return (word_.load() & kPending) != 0; }

 private:
  static constexpr uint64_t kPending = uint64_t{1} << 32;
  std::atomic<uint64_t> word_{0};
};
