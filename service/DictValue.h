#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class Dictionary;

// Four double-precision numbers: origin x, origin y, width, height.
struct DictRect {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  bool operator==(const DictRect&) const = default;
};

// One tagged value of a Dictionary. The kinds stay apart: an integer is never read as a float,
// a bool never as a number, a rectangle never as a list.
class DictValue {
 public:
  static DictValue Integer(int64_t value);
  static DictValue Float(float value);
  static DictValue Bool(bool value);
  static DictValue Text(std::string value);
  static DictValue IntegerList(std::vector<int64_t> value);
  static DictValue Rect(DictRect value);
  static DictValue Map(Dictionary value);

  // The value when it holds that kind, else nullptr.
  const int64_t* AsInteger() const { return std::get_if<int64_t>(&value_); }
  const float* AsFloat() const { return std::get_if<float>(&value_); }
  const bool* AsBool() const { return std::get_if<bool>(&value_); }
  const std::string* AsText() const { return std::get_if<std::string>(&value_); }
  const std::vector<int64_t>* AsIntegerList() const { return std::get_if<std::vector<int64_t>>(&value_); }
  const DictRect* AsRect() const { return std::get_if<DictRect>(&value_); }
  const Dictionary* AsMap() const;

  bool operator==(const DictValue& other) const;

 private:
  // A nested map is immutable once stored, so copies of the outer map may share it.
  using Storage = std::variant<int64_t, float, bool, std::string, std::vector<int64_t>, DictRect,
                               std::shared_ptr<const Dictionary>>;
  explicit DictValue(Storage value) : value_(std::move(value)) {}
  Storage value_;
};
