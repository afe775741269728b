#include "HIDUpdateFlow.h"

#include <cstdio>

std::string InvalidStateMessage(std::int64_t state) {
  // Unsigned negation: the magnitude of the most negative value does not fit in the signed type.
  const std::uint64_t magnitude =
      state < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(state) : static_cast<std::uint64_t>(state);
  if (magnitude <= 9) return "Invalid state!![" + std::string(strState[magnitude]) + "]";
  char text[48];
  std::snprintf(text, sizeof text, "Invalid state!![state = 0x%02X]",
                static_cast<unsigned>(static_cast<std::uint64_t>(state) & 0xFFFFFFFFu));
  return text;
}

bool IsValidUtf8(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = text[i];
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      point = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((text[i + k] & 0xC0) != 0x80) return false;
      point = (point << 6) | (text[i + k] & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (point < smallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::int64_t> DecimalAnswer(std::span<const std::uint8_t> answer) {
  if (answer.empty() || !IsValidUtf8(answer)) return std::nullopt;
  std::size_t at = 0;
  bool negative = false;
  if (answer[0] == '+' || answer[0] == '-') {
    negative = answer[0] == '-';
    at = 1;
  }
  if (at == answer.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (; at < answer.size(); ++at) {
    const std::uint8_t c = answer[at];
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = c - '0';
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) return static_cast<std::int64_t>(std::uint64_t{0} - magnitude);
  return static_cast<std::int64_t>(magnitude);
}
