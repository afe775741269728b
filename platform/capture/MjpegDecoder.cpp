#include "MjpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "system/CpuFeatures.h"
#define CORVALLE_CHROMA_AVX2 1
#endif

namespace {

// libjpeg reports failures through these: an error or a warning (damaged or truncated data)
// jumps back to the call that started the work, as libturbojpeg's stop-on-warning flag does.
struct Errors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }

void Message(j_common_ptr info, int level) {
  if (level < 0) Fail(info);
}

void Silent(j_common_ptr) {}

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

// One NV12 chroma row from chroma rows 0 and 1 (the same row for 4:2:0).
void ChromaRow(const std::uint8_t* u0, const std::uint8_t* u1, const std::uint8_t* v0, const std::uint8_t* v1, int sx,
               int sy, std::uint8_t* out, int pairs) {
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

bool Create(jpeg_decompress_struct& info, Errors& errors) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = Fail;
  errors.manager.emit_message = Message;
  errors.manager.output_message = Silent;
  if (setjmp(errors.jump) != 0) return false;
  jpeg_create_decompress(&info);
  return true;
}

bool ReadHeader(jpeg_decompress_struct& info, Errors& errors, const std::uint8_t* data, std::size_t size) {
  if (setjmp(errors.jump) != 0) {
    jpeg_abort_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  return true;
}

// Where one decode writes: the frame's planes, the strip's chroma rows and a row for the luma
// below the picture.
struct Target {
  std::uint8_t* luma;
  std::uint8_t* chroma;
  std::size_t stride;
  int width, height;
  int sx, sy;
  std::uint8_t* u;
  std::uint8_t* v;
  std::size_t chromaWidth;
  std::uint8_t* spare;
};

// Decodes strip by strip (one row of MCUs), each strip's chroma going into the UV plane before
// the next is decoded. Only plain data lives here: a failure jumps back past this frame.
bool DecodeStrips(jpeg_decompress_struct& info, Errors& errors, const Target& t) {
  if (setjmp(errors.jump) != 0) {
    jpeg_abort_decompress(&info);
    return false;
  }
  info.raw_data_out = TRUE;
  info.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&info);
  const int strip = info.max_v_samp_factor * DCTSIZE;
  const int chromaRows = info.comp_info[1].v_samp_factor * DCTSIZE;
  JSAMPROW yRows[2 * DCTSIZE], uRows[2 * DCTSIZE], vRows[2 * DCTSIZE];
  JSAMPARRAY planes[3] = {yRows, uRows, vRows};
  for (int r = 0; r < chromaRows; ++r) {
    uRows[r] = t.u + static_cast<std::size_t>(r) * t.chromaWidth;
    vRows[r] = t.v + static_cast<std::size_t>(r) * t.chromaWidth;
  }
  const int pairs = t.width / 2;
  for (int top = 0; top < t.height; top += strip) {
    for (int r = 0; r < strip; ++r)
      yRows[r] = top + r < t.height ? t.luma + static_cast<std::size_t>(top + r) * t.stride : t.spare;
    if (jpeg_read_raw_data(&info, planes, static_cast<JDIMENSION>(strip)) != static_cast<JDIMENSION>(strip)) {
      jpeg_abort_decompress(&info);
      return false;
    }
    // The strip's NV12 chroma rows: one per chroma row (4:2:0), or one per two (4:2:2, 4:4:4).
    const int first = top / 2;
    const int rows = t.sy == 2 ? chromaRows : chromaRows / 2;
    for (int k = 0; k < rows && first + k < t.height / 2; ++k) {
      const int r0 = t.sy == 2 ? k : 2 * k, r1 = t.sy == 2 ? k : 2 * k + 1;
      ChromaRow(uRows[r0], uRows[r1], vRows[r0], vRows[r1], t.sx, t.sy,
                t.chroma + static_cast<std::size_t>(first + k) * t.stride, pairs);
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

struct MjpegDecoder::Jpeg {
  jpeg_decompress_struct info{};
  Errors errors{};
  bool created = false;
};

MjpegDecoder::MjpegDecoder() : jpeg_(std::make_unique<Jpeg>()) {
  jpeg_->created = Create(jpeg_->info, jpeg_->errors);
}

MjpegDecoder::~MjpegDecoder() {
  if (jpeg_->created) jpeg_destroy_decompress(&jpeg_->info);
}

bool MjpegDecoder::peekSize(std::span<const std::uint8_t> jpeg, int& width, int& height) {
  if (!jpeg_->created || jpeg.empty() || !ReadHeader(jpeg_->info, jpeg_->errors, jpeg.data(), jpeg.size()))
    return false;
  width = static_cast<int>(jpeg_->info.image_width);
  height = static_cast<int>(jpeg_->info.image_height);
  jpeg_abort_decompress(&jpeg_->info);
  return true;
}

MjpegDecoder::Result MjpegDecoder::decode(std::span<const std::uint8_t> jpeg, PixelBuffer& frame) {
  jpeg_decompress_struct& info = jpeg_->info;
  if (!jpeg_->created || jpeg.empty() || !ReadHeader(info, jpeg_->errors, jpeg.data(), jpeg.size()))
    return Result::Corrupt;
  const auto refuse = [&](Result result) {
    jpeg_abort_decompress(&info);
    return result;
  };
  if (frame.format() != PixelFormat::NV12FullRange || frame.isReadOnly()) return refuse(Result::Unsupported);
  const int width = static_cast<int>(info.image_width), height = static_cast<int>(info.image_height);
  if (width != frame.width() || height != frame.height()) return refuse(Result::WrongSize);
  // Chroma subsampling factors NV12 can be made from by averaging: 4:2:0, 4:2:2, 4:4:4.
  if (info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr) return refuse(Result::Unsupported);
  const jpeg_component_info* c = info.comp_info;
  for (int i = 1; i < 3; ++i)
    if (c[i].h_samp_factor != 1 || c[i].v_samp_factor != 1) return refuse(Result::Unsupported);
  const int sx = c[0].h_samp_factor, sy = c[0].v_samp_factor;
  const bool usable = (sx == 2 && (sy == 2 || sy == 1)) || (sx == 1 && sy == 1);
  if (!usable) return refuse(Result::Unsupported);

  // libjpeg writes whole blocks: rows as wide as the components' blocks, strips of whole rows.
  const std::size_t lumaWidth = static_cast<std::size_t>(c[0].width_in_blocks) * DCTSIZE;
  const std::size_t chromaWidth = static_cast<std::size_t>(c[1].width_in_blocks) * DCTSIZE;
  const std::size_t chromaSize = chromaWidth * DCTSIZE;
  if (u_.size() != chromaSize) {
    u_.assign(chromaSize, 0);
    v_.assign(chromaSize, 0);
  }
  if (spare_.size() < lumaWidth) spare_.assign(lumaWidth, 0);
  if (lumaWidth > frame.stride()) return refuse(Result::Unsupported);
  const Target target{frame.mutablePlane(0).data(), frame.mutablePlane(1).data(), frame.stride(), width, height,
                      sx, sy, u_.data(), v_.data(), chromaWidth, spare_.data()};
  return DecodeStrips(info, jpeg_->errors, target) ? Result::Decoded : Result::Corrupt;
}
