#include "MjpegDecoder.h"

#include <turbojpeg.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "system/CpuFeatures.h"
#define CORVALLE_CHROMA_AVX2 1
#endif

namespace {

// One output chroma byte per 2 x 2 NV12 block from a plane subsampled `sx` by `sy`.
inline std::uint8_t Chroma(const std::uint8_t* row0, const std::uint8_t* row1, int x, int sx) {
  if (sx == 2) return static_cast<std::uint8_t>((row0[x] + row1[x] + 1) >> 1);
  return static_cast<std::uint8_t>((row0[2 * x] + row0[2 * x + 1] + row1[2 * x] + row1[2 * x + 1] + 2) >> 2);
}

#ifdef CORVALLE_CHROMA_AVX2

// U and V rows into one NV12 row, 32 pairs at a time; with `average`, each from the mean of two
// rows rounded up, as Chroma does for 4:2:2. Returns the pairs done.
__attribute__((target("avx2"))) int InterleaveAvx2(const std::uint8_t* u0, const std::uint8_t* u1,
                                                   const std::uint8_t* v0, const std::uint8_t* v1, bool average,
                                                   std::uint8_t* out, int pairs) {
  int x = 0;
  for (; x + 32 <= pairs; x += 32) {
    __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u0 + x));
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v0 + x));
    if (average) {
      u = _mm256_avg_epu8(u, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u1 + x)));
      v = _mm256_avg_epu8(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v1 + x)));
    }
    const __m256i low = _mm256_unpacklo_epi8(u, v);
    const __m256i high = _mm256_unpackhi_epi8(u, v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * x + 32), _mm256_permute2x128_si256(low, high, 0x31));
  }
  return x;
}

#endif

}  // namespace

MjpegDecoder::MjpegDecoder() : handle_(tjInitDecompress()) {}

MjpegDecoder::~MjpegDecoder() {
  if (handle_ != nullptr) tjDestroy(static_cast<tjhandle>(handle_));
}

bool MjpegDecoder::peekSize(std::span<const std::uint8_t> jpeg, int& width, int& height) {
  int subsamp = 0, colorspace = 0;
  if (handle_ == nullptr || jpeg.empty()) return false;
  return tjDecompressHeader3(static_cast<tjhandle>(handle_), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                             &width, &height, &subsamp, &colorspace) == 0;
}

MjpegDecoder::Result MjpegDecoder::decode(std::span<const std::uint8_t> jpeg, PixelBuffer& frame) {
  auto handle = static_cast<tjhandle>(handle_);
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (handle == nullptr || jpeg.empty() ||
      tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height, &subsamp,
                          &colorspace) != 0) {
    return Result::Corrupt;
  }
  if (frame.format() != PixelFormat::NV12FullRange || frame.isReadOnly()) return Result::Unsupported;
  if (width != frame.width() || height != frame.height()) return Result::WrongSize;
  // Chroma subsampling factors NV12 can be made from by averaging.
  int sx = 0, sy = 0;
  switch (subsamp) {
    case TJSAMP_420: sx = 2; sy = 2; break;
    case TJSAMP_422: sx = 2; sy = 1; break;
    case TJSAMP_444: sx = 1; sy = 1; break;
    default: return Result::Unsupported;
  }
  const int chromaWidth = tjPlaneWidth(1, width, subsamp);
  const int chromaHeight = tjPlaneHeight(1, height, subsamp);
  const std::size_t chromaSize = static_cast<std::size_t>(chromaWidth) * chromaHeight;
  if (u_.size() != chromaSize) {
    u_.assign(chromaSize, 0);
    v_.assign(chromaSize, 0);
  }
  unsigned char* planes[3] = {frame.mutablePlane(0).data(), u_.data(), v_.data()};
  int strides[3] = {static_cast<int>(frame.stride()), chromaWidth, chromaWidth};
  if (tjDecompressToYUVPlanes(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), planes, width, strides,
                              height, TJFLAG_STOPONWARNING | TJFLAG_FASTDCT) != 0) {
    return Result::Corrupt;
  }
  std::uint8_t* uv = frame.mutablePlane(1).data();
  const int pairs = width / 2;
  for (int row = 0; row < height / 2; ++row) {
    const int r0 = sy == 2 ? row : 2 * row;
    const int r1 = sy == 2 ? row : 2 * row + 1;
    const std::uint8_t* u0 = u_.data() + static_cast<std::size_t>(r0) * chromaWidth;
    const std::uint8_t* u1 = u_.data() + static_cast<std::size_t>(r1) * chromaWidth;
    const std::uint8_t* v0 = v_.data() + static_cast<std::size_t>(r0) * chromaWidth;
    const std::uint8_t* v1 = v_.data() + static_cast<std::size_t>(r1) * chromaWidth;
    std::uint8_t* out = uv + static_cast<std::size_t>(row) * frame.stride();
    int x = 0;
#ifdef CORVALLE_CHROMA_AVX2
    if (sx == 2 && CpuHasAvx2()) x = InterleaveAvx2(u0, u1, v0, v1, sy == 1, out, pairs);
#endif
    if (sx == 2 && sy == 2) {
      for (; x < pairs; ++x) {
        out[2 * x] = u0[x];
        out[2 * x + 1] = v0[x];
      }
    } else {
      for (; x < pairs; ++x) {
        out[2 * x] = Chroma(u0, u1, x, sx);
        out[2 * x + 1] = Chroma(v0, v1, x, sx);
      }
    }
  }
  return Result::Decoded;
}
