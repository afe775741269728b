#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DictValue.h"

// A map from text keys to tagged values that keeps the order of insertion, the form in which
// region records cross to the application. Maps here hold a few dozen keys at most, so lookup
// is a linear search.
class Dictionary {
 public:
  using Entry = std::pair<std::string, DictValue>;

  // Replaces the value of an existing key in place, else appends the key.
  void Set(std::string key, DictValue value);
  const DictValue* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  std::vector<std::string> Keys() const;
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  // Same keys with equal values; the order of insertion does not matter.
  bool operator==(const Dictionary& other) const;

 private:
  std::vector<Entry> entries_;
};
