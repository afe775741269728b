/*
 * Draws 16 random bytes, stamps the version and variant bits over them and writes them out as
 * hexadecimal pairs.
 */
#include "PeerId.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <random>

std::string MakePeerId() {
  std::array<std::uint8_t, 16> bytes{};
  // A failed or short read refills all 16 bytes.
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  // 0xA7 becomes 0x47: the third group starts with 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}
