#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "LayoutHandler/InlineVector.h"

// Sorted unique rect ids. A frame has few people, so the ids live inline and copying a set
// costs no allocation; iteration is in ascending order, like std::set<int>.
class IdSet {
 public:
  static constexpr std::size_t kInlineIds = 30;

  IdSet() = default;
  IdSet(std::initializer_list<int> ids) { insert(ids.begin(), ids.end()); }
  template <std::input_iterator It>
  IdSet(It first, It last) {
    insert(first, last);
  }

  const int* begin() const { return ids_.begin(); }
  const int* end() const { return ids_.end(); }
  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  void clear() { ids_.clear(); }

  std::size_t count(int id) const { return std::binary_search(begin(), end(), id) ? 1 : 0; }

  void insert(int id) {
    const int* at = std::lower_bound(begin(), end(), id);
    if (at != end() && *at == id) return;
    ids_.insert_at(static_cast<std::size_t>(at - begin()), id);
  }
  template <std::input_iterator It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  friend bool operator==(const IdSet& a, const IdSet& b) { return a.ids_ == b.ids_; }

 private:
  InlineVector<int, kInlineIds> ids_;
};
