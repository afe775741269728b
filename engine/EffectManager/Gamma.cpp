/*
 * Maps image bytes through a 256-entry power curve that is rebuilt only when needed. Init sets the
 * size that CorrectGamma relies on, and Apply_RGB refreshes the table first.
 */
#include "EffectManager/Gamma.h"

#include <cmath>
#include <cstddef>

#include "EffectManager/FilterSize.h"

bool Gamma::Init(const int& width, const int& height) {
  const bool accepted = AcceptFilterSize("Gamma", width, height, 3);
  width_ = accepted ? width : 0;
  height_ = accepted ? height : 0;
  // Built even when the size is refused, so the table always follows the stored power.
  UpdateGammaTable();
  return accepted;
}

void Gamma::UpdateGammaTable() {
  table_.resize(256);
  // With power 0.5, entry 64 is sqrt(64 / 255) x 255, about 127.7, stored as 128.
  for (int i = 0; i < 256; ++i) {
    // nearbyint rounds half to even in the default rounding mode.
    const float value = std::nearbyint(powf(static_cast<float>(i) / 255.0f, power_) * 255.0f);
    // Written so that NaN lands on 0: converting NaN to an integer is undefined.
    table_[i] = value >= 255.0f ? 255 : (value > 0.0f ? static_cast<uint8_t>(value) : 0);
  }
}

bool Gamma::Apply_RGB(unsigned char* const& image, const float& power) {
  if (power != power_ || std::isnan(power) || std::isnan(power_) || table_.empty()) {
    power_ = power;
    UpdateGammaTable();
  }
  return CorrectGamma(image);
}

bool Gamma::CorrectGamma(unsigned char* const& image) {
  if (image == nullptr || width_ <= 0 || height_ <= 0 || table_.size() != 256) return false;
  const uint8_t* table = table_.data();
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3;
  unsigned char* bytes = image;
  for (size_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
  return true;
}
