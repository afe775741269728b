#include "Utilities/NV12Scaler.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kOne = 16384;             // 1.0 in Q14
constexpr int kVerticalRound = 524288;  // 0.5 in Q20
constexpr int kAlignment = 16;

int16_t RoundQ14(float w) {
  return static_cast<int16_t>(w >= 0.0f ? w + 0.49999997f : w - 0.49999997f);
}

// Left (or upper) sample index and the Q14 weight of the right (or lower) one for each of the
// `dst` positions; the last positions take the last source sample at full weight.
template <class Store>
void BuildAxis(int src, int dst, Store store) {
  int64_t accumulated = 0;
  for (int i = 0; i < dst; ++i, accumulated += src) {
    const float pos = static_cast<float>(accumulated) / static_cast<float>(dst);
    const int n = static_cast<int>(pos);
    const float w = n < src - 1 ? (pos - static_cast<float>(n)) * static_cast<float>(kOne) : static_cast<float>(kOne);
    store(i, std::min(src - 2, n), RoundQ14(w));
  }
}

uint8_t VerticalValue(int w0, int w1, int upper, int lower) {
  const int v = (w0 * upper + w1 * lower + kVerticalRound) >> 20;
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void* AlignedAlloc(size_t bytes) {
  const size_t rounded = (std::max<size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
  return std::aligned_alloc(kAlignment, rounded);
}

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % kAlignment == 0; }

}  // namespace

NV12Scaler::~NV12Scaler() { deallocate(); }

bool NV12Scaler::NewAlignedSHORTArray(ShortArray& array, unsigned count) {
  array.reset();
  array.reset(static_cast<int16_t*>(AlignedAlloc(sizeof(int16_t) * static_cast<size_t>(count))));
  return array != nullptr;
}

bool NV12Scaler::NewAlignedINTArray(IntArray& array, unsigned count) {
  array.reset();
  array.reset(static_cast<int32_t*>(AlignedAlloc(sizeof(int32_t) * static_cast<size_t>(count))));
  return array != nullptr;
}

bool NV12Scaler::allocate(const int& source_rows, const int& destination_width, const int& destination_height) {
  deallocate();
  if (source_rows <= 0 || destination_width <= 0 || destination_height <= 0) return false;
  const int pitch = (destination_width + 15) / 16 * 16;
  const auto w = static_cast<unsigned>(destination_width);
  const auto h = static_cast<unsigned>(destination_height);
  const bool ok = NewAlignedSHORTArray(intermediate_, static_cast<unsigned>(pitch) * static_cast<unsigned>(source_rows)) &&
                  NewAlignedINTArray(x_index_, w) && NewAlignedSHORTArray(x_weights_, 2 * w) &&
                  NewAlignedINTArray(y_index_, h) && NewAlignedSHORTArray(y_weights_, 2 * h);
  if (!ok) {
    deallocate();
    return false;
  }
  // Padding columns are read by whole-vector loads; keep them defined.
  std::memset(intermediate_.get(), 0, sizeof(int16_t) * static_cast<size_t>(pitch) * static_cast<size_t>(source_rows));
  pitch_ = pitch;
  source_rows_ = source_rows;
  destination_width_ = destination_width;
  destination_height_ = destination_height;
  return true;
}

void NV12Scaler::deallocate() {
  intermediate_.reset();
  x_index_.reset();
  x_weights_.reset();
  y_index_.reset();
  y_weights_.reset();
  pitch_ = 0;
  source_rows_ = 0;
  destination_width_ = 0;
  destination_height_ = 0;
}

bool NV12Scaler::Fits(Plane plane, const uint8_t* src, int src_width, int src_height, int src_pitch,
                      const uint8_t* dst, int dst_width, int dst_height, int dst_pitch) const {
  const int min_source = plane == Plane::kY ? 2 : 4;
  const int source_rows = plane == Plane::kY ? src_height : src_height / 2;
  return pitch_ > 0 && src != nullptr && dst != nullptr && src_width >= min_source && src_height >= min_source &&
         dst_width >= 1 && dst_height >= 1 && src_pitch >= src_width && dst_pitch >= dst_width &&
         source_rows <= source_rows_ && dst_width <= destination_width_ && dst_height <= destination_height_;
}

void NV12Scaler::build_resize_table_y(int src_width, int src_height, int dst_width, int dst_height) {
  BuildAxis(src_width, dst_width, [this](int i, int index, int16_t w1) {
    x_index_[i] = index;
    x_weights_[2 * i] = static_cast<int16_t>(kOne - w1);
    x_weights_[2 * i + 1] = w1;
  });
  BuildAxis(src_height, dst_height, [this](int i, int index, int16_t w1) {
    y_index_[i] = index;
    y_weights_[2 * i] = static_cast<int16_t>(kOne - w1);
    y_weights_[2 * i + 1] = w1;
  });
}

void NV12Scaler::build_resize_table_uv(int src_width, int src_height, int dst_width, int dst_height) {
  if (dst_width >= 2) {
    BuildAxis(src_width / 2, dst_width / 2, [this](int i, int index, int16_t w1) {
      x_index_[i] = 2 * index;
      const auto w0 = static_cast<int16_t>(kOne - w1);
      x_weights_[4 * i] = w0;
      x_weights_[4 * i + 1] = w1;
      x_weights_[4 * i + 2] = w0;
      x_weights_[4 * i + 3] = w1;
    });
  }
  if (dst_height >= 2) {
    BuildAxis(src_height / 2, dst_height / 2, [this](int i, int index, int16_t w1) {
      y_index_[i] = index;
      y_weights_[2 * i] = static_cast<int16_t>(kOne - w1);
      y_weights_[2 * i + 1] = w1;
    });
  }
}

void NV12Scaler::resize_horizontal_y(const uint8_t* src_row, int row, int dst_width) {
  int16_t* out = intermediate_.get() + static_cast<size_t>(row) * pitch_;
  const int32_t* index = x_index_.get();
  const int16_t* weights = x_weights_.get();
  for (int j = 0; j < dst_width; ++j) {
    const uint8_t* s = src_row + index[j];
    out[j] = static_cast<int16_t>((weights[2 * j] * s[0] + weights[2 * j + 1] * s[1]) >> 8);
  }
}

void NV12Scaler::resize_horizontal_uv(const uint8_t* src_row, int row, int dst_width) {
  int16_t* out = intermediate_.get() + static_cast<size_t>(row) * pitch_;
  const int32_t* index = x_index_.get();
  const int16_t* weights = x_weights_.get();
  for (int k = 0; k < dst_width / 2; ++k) {
    const uint8_t* s = src_row + index[k];
    const int16_t* w = weights + 4 * k;
    out[2 * k] = static_cast<int16_t>((w[0] * s[0] + w[1] * s[2]) >> 8);
    out[2 * k + 1] = static_cast<int16_t>((w[2] * s[1] + w[3] * s[3]) >> 8);
  }
}

void NV12Scaler::resize_horizontal_y_to_aligned_buffer(const uint8_t* src_row, int row, int dst_width) {
  resize_horizontal_y(src_row, row, dst_width);
}

void NV12Scaler::resize_horizontal_uv_to_aligned_buffer(const uint8_t* src_row, int row, int dst_width) {
  resize_horizontal_uv(src_row, row, dst_width);
}

void NV12Scaler::resize_vertical_y(int dst_row, uint8_t* dst, int dst_width) {
  const int r = y_index_[dst_row];
  const int w0 = y_weights_[2 * dst_row];
  const int w1 = y_weights_[2 * dst_row + 1];
  const int16_t* upper = intermediate_.get() + static_cast<size_t>(r) * pitch_;
  const int16_t* lower = upper + pitch_;
  for (int j = 0; j < dst_width; ++j) dst[j] = VerticalValue(w0, w1, upper[j], lower[j]);
}

void NV12Scaler::resize_vertical_uv(int dst_row, uint8_t* dst, int dst_width) {
  resize_vertical_y(dst_row, dst, dst_width / 2 * 2);
}

void NV12Scaler::resize_vertical_y_to_aligned_buffer(int dst_row, uint8_t* dst, int dst_width) {
  resize_vertical_y(dst_row, dst, dst_width);
}

void NV12Scaler::resize_vertical_uv_to_aligned_buffer(int dst_row, uint8_t* dst, int dst_width) {
  resize_vertical_uv(dst_row, dst, dst_width);
}

// The horizontal pass runs only on the source rows that some destination row reads; the upper
// row index never decreases, so each needed row is produced once, just before its first use.
template <bool kAligned>
bool NV12Scaler::RunY(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
                      int dst_height, int dst_pitch) {
  if (!Fits(Plane::kY, src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch)) return false;
  if (kAligned && (!Aligned(dst) || dst_pitch % kAlignment != 0)) return false;
  build_resize_table_y(src_width, src_height, dst_width, dst_height);
  int next_row = 0;
  for (int i = 0; i < dst_height; ++i) {
    const int last_needed = y_index_[i] + 1;
    for (int r = std::max(next_row, y_index_[i]); r <= last_needed; ++r) {
      const uint8_t* row = src + static_cast<size_t>(r) * src_pitch;
      if (kAligned) {
        resize_horizontal_y_to_aligned_buffer(row, r, dst_width);
      } else {
        resize_horizontal_y(row, r, dst_width);
      }
    }
    next_row = std::max(next_row, last_needed + 1);
    uint8_t* out = dst + static_cast<size_t>(i) * dst_pitch;
    if (kAligned) {
      resize_vertical_y_to_aligned_buffer(i, out, dst_width);
    } else {
      resize_vertical_y(i, out, dst_width);
    }
  }
  return true;
}

template <bool kAligned>
bool NV12Scaler::RunUV(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst,
                       int dst_width, int dst_height, int dst_pitch) {
  if (!Fits(Plane::kUV, src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch)) return false;
  if (kAligned && (!Aligned(dst) || dst_pitch % kAlignment != 0)) return false;
  if (dst_width < 2 || dst_height < 2) return true;
  build_resize_table_uv(src_width, src_height, dst_width, dst_height);
  int next_row = 0;
  for (int i = 0; i < dst_height / 2; ++i) {
    const int last_needed = y_index_[i] + 1;
    for (int r = std::max(next_row, y_index_[i]); r <= last_needed; ++r) {
      const uint8_t* row = src + static_cast<size_t>(r) * src_pitch;
      if (kAligned) {
        resize_horizontal_uv_to_aligned_buffer(row, r, dst_width);
      } else {
        resize_horizontal_uv(row, r, dst_width);
      }
    }
    next_row = std::max(next_row, last_needed + 1);
    uint8_t* out = dst + static_cast<size_t>(i) * dst_pitch;
    if (kAligned) {
      resize_vertical_uv_to_aligned_buffer(i, out, dst_width);
    } else {
      resize_vertical_uv(i, out, dst_width);
    }
  }
  return true;
}

bool NV12Scaler::bilinear_y(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst,
                            int dst_width, int dst_height, int dst_pitch) {
  return RunY<false>(src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch);
}

bool NV12Scaler::bilinear_uv(const uint8_t* src_uv, int src_width, int src_height, int src_pitch, uint8_t* dst_uv,
                             int dst_width, int dst_height, int dst_pitch) {
  return RunUV<false>(src_uv, src_width, src_height, src_pitch, dst_uv, dst_width, dst_height, dst_pitch);
}

bool NV12Scaler::bilinear_y_to_aligned_buffer(const uint8_t* src, int src_width, int src_height, int src_pitch,
                                              uint8_t* dst, int dst_width, int dst_height, int dst_pitch) {
  return RunY<true>(src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch);
}

bool NV12Scaler::bilinear_uv_to_aligned_buffer(const uint8_t* src_uv, int src_width, int src_height, int src_pitch,
                                               uint8_t* dst_uv, int dst_width, int dst_height, int dst_pitch) {
  return RunUV<true>(src_uv, src_width, src_height, src_pitch, dst_uv, dst_width, dst_height, dst_pitch);
}
