/*
 * Keeps timers in a map by id and finds the earliest by scanning it, so a timer can be cancelled
 * by id or given a new due time without re-sorting.
 */
#include "hid/HidTimerTable.h"

#include <utility>

HidTimerTable::TimerId HidTimerTable::Add(std::chrono::microseconds due, std::chrono::milliseconds repeat,
                                          std::function<void()> work) {
  const TimerId id = next_id_++;
  if (work) timers_[id] = Timer{due, repeat, std::make_shared<std::function<void()>>(std::move(work))};
  return id;
}

std::map<HidTimerTable::TimerId, HidTimerTable::Timer>::iterator HidTimerTable::Earliest() {
  auto next = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Ids are visited in rising order, so the strict comparison is what leaves a tie with the
    // older timer.
    if (next == timers_.end() || it->second.due < next->second.due) next = it;
  }
  return next;
}

std::optional<std::chrono::microseconds> HidTimerTable::NextDue() const {
  std::optional<std::chrono::microseconds> next;
  for (const auto& [id, timer] : timers_) {
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

std::function<void()> HidTimerTable::TakeDue(std::chrono::microseconds now, MissedPeriods missed) {
  const auto next = Earliest();
  if (next == timers_.end() || next->second.due > now) return {};
  // Shares ownership with the table, so work that cancels its own timer is not destroyed while it
  // runs.
  std::shared_ptr<std::function<void()>> work = next->second.work;
  if (next->second.repeat.count() > 0) {
    next->second.due += next->second.repeat;
    if (missed == MissedPeriods::kSkip && next->second.due < now) next->second.due = now;
  } else {
    timers_.erase(next);
  }
  return [work] { (*work)(); };
}
