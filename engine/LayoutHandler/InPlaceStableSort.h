#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

// std::stable_sort asks the heap for a buffer on every call. Layout frames sort a few dozen
// elements at most, where an insertion sort needs none and gives the same order; longer ranges
// still go to std::stable_sort.
template <std::random_access_iterator It, typename Less>
void InPlaceStableSort(It first, It last, Less less) {
  constexpr std::ptrdiff_t kInsertionLimit = 64;
  if (last - first > kInsertionLimit) {
    std::stable_sort(first, last, less);
    return;
  }
  for (It i = first; i != last; ++i) {
    if (i == first) continue;
    auto value = std::move(*i);
    It j = i;
    for (; j != first && less(value, *(j - 1)); --j) *j = std::move(*(j - 1));
    *j = std::move(value);
  }
}
