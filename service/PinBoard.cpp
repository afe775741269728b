/*
 * Keeps a separate pin list for each of four display modes. The compose and grid lists start full
 * of -1 entries, and a cursor picks the entry that the next pin overwrites; the other two hold one
 * id at most. Unpinning shortens a list instead of writing -1 back.
 */
#include "PinBoard.h"

#include <algorithm>

PinBoard::PinBoard() { Reset(); }

void PinBoard::Reset() {
  compose_.assign(kComposeCount, -1);
  grid_.assign(static_cast<size_t>(max_grid_count_), -1);
  pip_.assign(1, -1);
  speaker_.assign(1, -1);
}

void PinBoard::Toggle(int mode, int id) {
  switch (mode) {
    case kComposeMode: ToggleRotating(compose_, compose_cursor_, kComposeCount, id); break;
    case kGridMode: ToggleRotating(grid_, grid_cursor_, max_grid_count_, id); break;
    case kPipMode: ToggleSingle(pip_, id); break;
    case kSpeakerMode: ToggleSingle(speaker_, id); break;
    default: break;
  }
}

void PinBoard::ToggleRotating(std::vector<int>& list, int& cursor, int capacity, int id) {
  auto found = std::find(list.begin(), list.end(), id);
  if (found != list.end()) {
    const int k = static_cast<int>(found - list.begin());
    const int last = static_cast<int>(list.size()) - 1;
    // Keeps the cursor on the same entry after the removal. With {5, 6, 7, 8} and cursor 2,
    // removing 5 leaves {6, 7, 8} and cursor 1, still at 7.
    if (k == cursor && k == last) {
      cursor = 0;
    } else if (k < cursor) {
      cursor = std::max(cursor - 1, 0);
    }
    list.erase(found);
    return;
  }
  // A place freed by an earlier unpin is filled at the end first, without moving the cursor.
  if (static_cast<int>(list.size()) < capacity) {
    list.push_back(id);
    return;
  }
  if (cursor < 0 || cursor >= static_cast<int>(list.size())) cursor = 0;
  list[static_cast<size_t>(cursor)] = id;
  // With four empty pins and cursor 0, pinning 9 gives {9, -1, -1, -1} and cursor 1; after the
  // fourth pin the cursor is 0 again, so the oldest place is replaced next.
  cursor = (cursor + 1) % capacity;
}

void PinBoard::ToggleSingle(std::vector<int>& list, int id) {
  if (!list.empty() && list.front() == id) {
    list.clear();
  } else {
    list.assign(1, id);
  }
}

void PinBoard::Erase(int id) {
  for (std::vector<int>* list : {&compose_, &grid_}) {
    auto found = std::find(list->begin(), list->end(), id);
    if (found != list->end()) list->erase(found);
  }
  for (std::vector<int>* list : {&pip_, &speaker_})
    if (!list->empty() && list->front() == id) list->clear();
}

// Null means a mode without pins; both IsPinned and PinnedIds depend on that.
const std::vector<int>* PinBoard::ListOf(int mode) const {
  switch (mode) {
    case kComposeMode: return &compose_;
    case kGridMode: return &grid_;
    case kPipMode: return &pip_;
    case kSpeakerMode: return &speaker_;
    default: return nullptr;
  }
}

bool PinBoard::IsPinned(int mode, int id) const {
  const std::vector<int>* list = ListOf(mode);
  return list != nullptr && std::find(list->begin(), list->end(), id) != list->end();
}

std::vector<int> PinBoard::PinnedIds(int mode) const {
  std::vector<int> out;
  PinnedIds(mode, out);
  return out;
}

void PinBoard::PinnedIds(int mode, std::vector<int>& out) const {
  out.clear();
  if (const std::vector<int>* list = ListOf(mode)) out.assign(list->begin(), list->end());
}

bool PinBoard::HoldsId(int id) const {
  for (const std::vector<int>* list : {&compose_, &grid_, &pip_, &speaker_})
    if (std::find(list->begin(), list->end(), id) != list->end()) return true;
  return false;
}

bool PinBoard::SetMaxGridCount(int count) {
  if (count < 1) return false;
  max_grid_count_ = count;
  // Shrinking cuts pins off the end: {9, 4, 7, 2} with a count of 2 becomes {9, 4}. The cursor
  // must then be brought back into range.
  grid_.resize(static_cast<size_t>(count), 0);
  if (grid_cursor_ >= count) grid_cursor_ = 0;
  return true;
}
