#pragma once

#include <vector>

// The pinned region ids of the display modes that have pins: compose (mode 0, up to 8 pins),
// grid (mode 3, up to the grid count), grid picture-in-picture (mode 7) and speaker with
// banner (mode 5), one pin each. An entry -1 is an empty pin. Not thread-safe: the region
// manager guards it with its region lock.
class PinBoard {
 public:
  static constexpr int kComposeMode = 0;
  static constexpr int kGridMode = 3;
  static constexpr int kSpeakerMode = 5;
  static constexpr int kPipMode = 7;
  static constexpr int kComposeCount = 8;
  static constexpr int kDefaultGridCount = 4;

  PinBoard();

  // Unpins id when the mode's list holds it, else pins it; modes without pins ignore it.
  void Toggle(int mode, int id);
  // Removes id from the lists of every mode (the first entry of a multi-pin list).
  void Erase(int id);
  // Back to all-empty lists; the rotation cursors keep their values.
  void Reset();
  bool IsPinned(int mode, int id) const;
  // A copy of the mode's list, empty entries included; empty for a mode without pins.
  std::vector<int> PinnedIds(int mode) const;
  // The same into `out`, reusing its memory.
  void PinnedIds(int mode, std::vector<int>& out) const;
  bool HoldsId(int id) const;
  // Refuses counts below 1. New entries are 0.
  bool SetMaxGridCount(int count);
  int MaxGridCount() const { return max_grid_count_; }

 private:
  static void ToggleRotating(std::vector<int>& list, int& cursor, int capacity, int id);
  static void ToggleSingle(std::vector<int>& list, int id);
  const std::vector<int>* ListOf(int mode) const;

  std::vector<int> compose_;
  int compose_cursor_ = 0;
  int max_grid_count_ = kDefaultGridCount;
  std::vector<int> grid_;
  int grid_cursor_ = 0;
  std::vector<int> pip_;
  std::vector<int> speaker_;
};
