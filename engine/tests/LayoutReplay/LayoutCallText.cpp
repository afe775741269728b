/*
 * Turns single values of a recorded layout call into text tokens and back. The writers keep a
 * string free of spaces, so a line can be split at blanks before ArgReader sees it. Its typed
 * readers take tokens in order through Next, and the list and rect readers are built from them.
 * After the first failure each reader returns a placeholder, so a caller may read all its
 * arguments and check failed() once before using them.
 */
#include "LayoutReplay/LayoutCallText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace layout_text {

std::string Float(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}

std::string EncodedString(const char* s, const std::string& resource_root) {
  if (!s) return "-";
  std::string_view text(s);
  std::string out = "s";
  // The '/' check keeps "/res2/a" from counting as below "/res". With that root, "/res/a b"
  // becomes "ra%20b".
  if (!resource_root.empty() && text.size() > resource_root.size() &&
      text.substr(0, resource_root.size()) == resource_root && text[resource_root.size()] == '/') {
    out = "r";
    text.remove_prefix(resource_root.size() + 1);
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b > ' ' && b <= '~' && b != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

const std::string* ArgReader::Next(const char* what) {
  if (failed()) return nullptr;
  if (next_ >= args_.size()) {
    Fail(what, nullptr);
    return nullptr;
  }
  return &args_[next_++];
}

// Only the first reason is kept, since later ones would merely follow from it.
void ArgReader::Fail(const char* what, const std::string* token) {
  if (failed()) return;
  error_ = token ? "bad " + std::string(what) + " '" + *token + "'" : "missing " + std::string(what);
}

int64_t ArgReader::Int64() {
  const std::string* t = Next("integer");
  if (!t) return 0;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it.
  errno = 0;
  const long long v = std::strtoll(t->c_str(), &end, 10);
  if (t->empty() || *end != '\0' || errno == ERANGE) Fail("integer", t);
  return v;
}

int ArgReader::Int() {
  const size_t at = next_;
  const int64_t v = Int64();
  if (!failed() && (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()))
    Fail("int", &args_[at]);
  return static_cast<int>(v);
}

unsigned ArgReader::Unsigned() {
  const size_t at = next_;
  const int64_t v = Int64();
  // Going through the signed reader refuses "-1", which strtoul would wrap to a large number.
  if (!failed() && (v < 0 || v > std::numeric_limits<unsigned>::max())) Fail("unsigned", &args_[at]);
  return static_cast<unsigned>(v);
}

bool ArgReader::Bool() {
  const std::string* t = Next("bool");
  if (t && *t != "0" && *t != "1") Fail("bool", t);
  return t && *t == "1";
}

float ArgReader::Float() {
  const std::string* t = Next("float");
  if (!t) return 0.0f;
  char* end = nullptr;
  const float v = std::strtof(t->c_str(), &end);
  if (t->empty() || *end != '\0') Fail("float", t);
  return v;
}

rect ArgReader::Rect() {
  rect r;
  r.x = Float();
  r.y = Float();
  r.width = Float();
  r.height = Float();
  r.id = Int();
  return r;
}

bool ArgReader::Rects(std::vector<rect>& out, int& count) {
  out.clear();
  // The count is returned for a null list too, so a call with null and a nonzero count can be
  // repeated.
  count = Int();
  const bool present = Bool();
  if (present)
    for (int i = 0; i < count && !failed(); ++i) out.push_back(Rect());
  return present;
}

bool ArgReader::Ints(std::vector<int>& out, int& count) {
  out.clear();
  count = Int();
  const bool present = Bool();
  if (present)
    for (int i = 0; i < count && !failed(); ++i) out.push_back(Int());
  return present;
}

bool ArgReader::String(std::string& out) {
  out.clear();
  const std::string* t = Next("string");
  if (!t) return false;
  if (*t == "-") return false;
  if (t->empty() || ((*t)[0] != 's' && (*t)[0] != 'r')) {
    Fail("string", t);
    return false;
  }
  if ((*t)[0] == 'r') out = resource_dir_ + "/";
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
  };
  for (size_t i = 1; i < t->size(); ++i) {
    const char c = (*t)[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // Both digits must be present: "%41" gives 4 * 16 + 1 = 65, the letter A, while "%4" at the
    // end is an error.
    const int hi = i + 2 < t->size() ? hex((*t)[i + 1]) : -1;
    const int lo = i + 2 < t->size() ? hex((*t)[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      Fail("string escape", t);
      return false;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

}  // namespace layout_text
