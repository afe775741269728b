#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "PlaneViews.h"
#include "WorkerPool.h"

// The per-frame effects pass over an NV12 camera frame, fused and row-parallel. Per output
// pixel (x, y), with xs = W-1-x when mirrored:
//   1. Y0 = Yin[y][xs], (U0, V0) = UVin[y/2][xs/2];
//   2. Y1 = LUT[Y0], LUT[i] = round(255 (i/255)^(1 / (gamma (1 + brightness))));
//   3. with a reference (the previous output, same size and mirror state; the caller decides),
//      k = clamp(denoise, 0, 1) / 2: Y2 = Y1 + k (Yref - Y1) when |Yref - Y1| < 24, else Y1;
//      U2, V2 likewise from U0, V0 without the gate; without one, Y2 = Y1;
//   4. writes the NV12 output (Y2, U2, V2).
// The reference is an output, so it is toned: the blend takes toned luma against toned luma
// (blending it with untoned input would tone every still pixel again on each frame). k is
// applied in steps of 1/128. The views convert what they draw (nv12::ConvertRow).

struct EffectParams {
  float brightness = 0.0f;
  float gamma = 1.1f;
  float denoise = 0.0f;
  bool mirror = false;
};

// The tone table; rebuilt only when brightness or gamma change. A non-positive or non-finite
// exponent base is raised to 0.01, so no input gives NaN.
class ToneCurve {
 public:
  ToneCurve() { rebuild(0.0f, 1.1f); }
  const std::array<std::uint8_t, 256>& table(float brightness, float gamma);
  static std::array<std::uint8_t, 256> Build(float brightness, float gamma);

 private:
  void rebuild(float brightness, float gamma);
  float brightness_ = 0.0f;
  float gamma_ = 0.0f;
  std::array<std::uint8_t, 256> table_{};
};

class EffectsKernel {
 public:
  explicit EffectsKernel(WorkerPool& pool) : pool_(pool) {}

  // False (nothing written) when the sizes of input and output differ, a side is odd or not
  // positive, or a plane is missing. A reference of another size is not used. Not for
  // concurrent calls on one kernel.
  bool run(const EffectParams& params, const Nv12View& input, const Nv12View* reference,
           const MutableNv12View& output);

 private:
  WorkerPool& pool_;
  ToneCurve tone_;
  std::vector<std::vector<std::uint8_t>> scratch_;
};
