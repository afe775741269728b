#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KetrelTypes.h"

// The text form of one recorded layout call: "<ms> <Method> <arguments>", one call a line,
// arguments separated by single spaces. Numbers are decimal, floats round-trip exactly (%.9g),
// a rect is its five fields, a list is its count, 1 or 0 for a present or null array and then
// its elements. A string is "s" followed by its bytes with every byte outside '!'..'~' and '%'
// written as %XX; "r" instead of "s" marks a path below the resource folder, "-" a null string.
namespace layout_text {

inline constexpr const char* kHeader = "# layout calls 1";

std::string Float(float v);
std::string EncodedString(const char* s, const std::string& resource_root);

// Arguments of one line, read in order; the first unreadable one sets failed() with a reason.
class ArgReader {
 public:
  ArgReader(const std::vector<std::string>& args, std::string resource_dir)
      : args_(args), resource_dir_(std::move(resource_dir)) {}

  int Int();
  unsigned Unsigned();
  int64_t Int64();
  bool Bool();
  float Float();
  rect Rect();
  // Whether a list is present, with its elements in `out` (empty for a null one).
  bool Rects(std::vector<rect>& out, int& count);
  bool Ints(std::vector<int>& out, int& count);
  // False for a null string.
  bool String(std::string& out);
  bool AtEnd() const { return next_ == args_.size(); }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  const std::string* Next(const char* what);
  void Fail(const char* what, const std::string* token);

  const std::vector<std::string>& args_;
  std::string resource_dir_;
  size_t next_ = 0;
  std::string error_;
};

}  // namespace layout_text
