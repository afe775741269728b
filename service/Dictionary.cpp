/*
 * Builds and reads the tagged values, and keeps a dictionary as a flat list of entries in
 * insertion order. Set searches that list before it appends, so a key occurs at most once, and
 * lookup and equality both rest on this. Nested dictionaries are compared by content, through the
 * same equality.
 */
#include "Dictionary.h"

#include <memory>

DictValue DictValue::Integer(int64_t value) { return DictValue(Storage{value}); }
DictValue DictValue::Float(float value) { return DictValue(Storage{value}); }
DictValue DictValue::Bool(bool value) { return DictValue(Storage{value}); }
DictValue DictValue::Text(std::string value) { return DictValue(Storage{std::move(value)}); }
DictValue DictValue::IntegerList(std::vector<int64_t> value) { return DictValue(Storage{std::move(value)}); }
DictValue DictValue::Rect(DictRect value) { return DictValue(Storage{value}); }
DictValue DictValue::Map(Dictionary value) {
  return DictValue(Storage{std::shared_ptr<const Dictionary>(std::make_shared<Dictionary>(std::move(value)))});
}

const Dictionary* DictValue::AsMap() const {
  const auto* nested = std::get_if<std::shared_ptr<const Dictionary>>(&value_);
  return nested != nullptr ? nested->get() : nullptr;
}

bool DictValue::operator==(const DictValue& other) const {
  if (value_.index() != other.value_.index()) return false;
  // Comparing the variants directly would compare the shared pointers, so equal maps built
  // separately would differ. The kinds already match here, so the other side's map is not null.
  if (const Dictionary* mine = AsMap()) return *mine == *other.AsMap();
  return value_ == other.value_;
}

void Dictionary::Set(std::string key, DictValue value) {
  for (auto& [existing, stored] : entries_) {
    if (existing == key) {
      stored = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

// The pointer leads into entries_: a later Set that appends may reallocate the list and leave it
// dangling.
const DictValue* Dictionary::Find(std::string_view key) const {
  for (const auto& [existing, stored] : entries_)
    if (existing == key) return &stored;
  return nullptr;
}

std::vector<std::string> Dictionary::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}

// With equal sizes and unique keys, checking one direction is enough: {a, b} against {a, c} fails
// at b.
bool Dictionary::operator==(const Dictionary& other) const {
  if (entries_.size() != other.entries_.size()) return false;
  for (const auto& [key, value] : entries_) {
    const DictValue* theirs = other.Find(key);
    if (theirs == nullptr || !(value == *theirs)) return false;
  }
  return true;
}
