#pragma once

#include "KetrelTypes.h"
#include "LayoutHandler/IdSet.h"

// Candidate order of the grid modes: larger area first, equal areas by ascending id.
inline bool LargerAreaFirst(const rect& a, const rect& b) {
  const float area_a = a.width * a.height;
  const float area_b = b.width * b.height;
  if (area_a != area_b) return area_a > area_b;
  return a.id < b.id;
}

inline bool SharesAnyId(const IdSet& a, const IdSet& b) {
  for (int id : a)
    if (b.count(id)) return true;
  return false;
}
