#pragma once

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

// Texts of values as the camera manager's log lines write them.

// The platform's default text form of a double: 3840 is "3840.0".
inline std::string DoubleText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value)) + ".0";
  }
  std::ostringstream out;
  out << value;
  return out.str();
}

inline const char* BoolText(bool value) { return value ? "true" : "false"; }

inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
