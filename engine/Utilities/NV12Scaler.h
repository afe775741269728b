#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// Bilinear resize of the two NV12 planes in fixed point: Q14 weights, a Q6 int16 intermediate.
// Destination column i samples source position i * src_width / dst_width (no pixel-centre
// offset); rows likewise. One instance serves any size within its allocation and allocates
// nothing per call: the tables are rebuilt on every call.
//
// Widths and heights are the luma ones for both planes; each plane has its own pitch in bytes.
// The UV plane has height / 2 rows of width bytes (width / 2 interleaved U,V pairs).
class NV12Scaler {
 public:
  NV12Scaler() = default;
  virtual ~NV12Scaler();
  NV12Scaler(const NV12Scaler&) = delete;
  NV12Scaler& operator=(const NV12Scaler&) = delete;

  // Sizes the buffers for jobs of at most these source rows and destination sizes; false (and
  // nothing allocated) for non-positive sizes or when memory cannot be had.
  bool allocate(const int& source_rows, const int& destination_width, const int& destination_height);
  void deallocate();

  // False, with nothing written, when the job does not fit the allocation, a pointer is null, a
  // pitch is shorter than its row, or the source is smaller than 2 x 2.
  bool bilinear_y(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
                  int dst_height, int dst_pitch);
  // As bilinear_y for the interleaved UV plane; the source needs at least 2 x 2 pairs (4 x 4
  // luma). A destination narrower or lower than 2 is left unwritten (and is not a failure).
  bool bilinear_uv(const uint8_t* src_uv, int src_width, int src_height, int src_pitch, uint8_t* dst_uv,
                   int dst_width, int dst_height, int dst_pitch);

  // Same results as bilinear_y / bilinear_uv, written with aligned 16-byte stores: false when a
  // destination row start is not 16-byte aligned.
  bool bilinear_y_to_aligned_buffer(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst,
                                    int dst_width, int dst_height, int dst_pitch);
  bool bilinear_uv_to_aligned_buffer(const uint8_t* src_uv, int src_width, int src_height, int src_pitch,
                                     uint8_t* dst_uv, int dst_width, int dst_height, int dst_pitch);

  // Row by row, for a caller that uses each destination row at once (cache-sized blocks): a
  // start checks the job as bilinear_y / bilinear_uv would (only two source rows of allocation
  // are needed) and builds the tables; each row call then writes one destination row (UV: one
  // UV row), producing the source rows it reads into a two-row window. The values equal the
  // whole-plane calls in any order; in increasing order each source row is produced once. After
  // a failed start the row calls write nothing. Y and UV jobs share the tables, so a caller
  // streaming both at once uses two scalers.
  bool start_y(int src_width, int src_height, int src_pitch, int dst_width, int dst_height);
  void y_row(const uint8_t* src, int dst_row, uint8_t* dst);
  bool start_uv(int src_width, int src_height, int src_pitch, int dst_width, int dst_height);
  void uv_row(const uint8_t* src_uv, int dst_row, uint8_t* dst_uv);
  // Forgets the rows the window holds, for a new source of the same job; the tables stay.
  void restart_stream() { window_row_[0] = window_row_[1] = -1; }

  int pitch() const { return pitch_; }

  // Steps of the two jobs. The tables must have been built for the row and width passed.
  void build_resize_table_y(int src_width, int src_height, int dst_width, int dst_height);
  void build_resize_table_uv(int src_width, int src_height, int dst_width, int dst_height);
  // One source row into intermediate row `row`.
  void resize_horizontal_y(const uint8_t* src_row, int row, int dst_width);
  void resize_horizontal_uv(const uint8_t* src_row, int row, int dst_width);
  void resize_horizontal_y_to_aligned_buffer(const uint8_t* src_row, int row, int dst_width);
  void resize_horizontal_uv_to_aligned_buffer(const uint8_t* src_row, int row, int dst_width);
  // Destination row `dst_row` from the two intermediate rows its table entry names.
  void resize_vertical_y(int dst_row, uint8_t* dst, int dst_width);
  void resize_vertical_uv(int dst_row, uint8_t* dst, int dst_width);
  void resize_vertical_y_to_aligned_buffer(int dst_row, uint8_t* dst, int dst_width);
  void resize_vertical_uv_to_aligned_buffer(int dst_row, uint8_t* dst, int dst_width);

  struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
  };
  using ShortArray = std::unique_ptr<int16_t[], AlignedFree>;
  using IntArray = std::unique_ptr<int32_t[], AlignedFree>;
  using ByteArray = std::unique_ptr<uint8_t[], AlignedFree>;

  // 16-byte aligned arrays; what the array held is released first; null when memory cannot be had.
  static bool NewAlignedSHORTArray(ShortArray& array, unsigned count);
  static bool NewAlignedINTArray(IntArray& array, unsigned count);

  // Whether the horizontal and vertical passes run on 256-bit vectors on this processor.
  static bool Vectorised();

 private:
  enum class Plane { kY, kUV };
  bool Fits(Plane plane, const uint8_t* src, int src_width, int src_height, int src_pitch, const uint8_t* dst,
            int dst_width, int dst_height, int dst_pitch) const;
  template <Plane kPlane, bool kAligned>
  bool Run(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
           int dst_height, int dst_pitch);

  // Groups of four intermediate outputs that read one 16-byte window of the source row: the
  // window's start and the byte shuffle that spreads its samples into weight pairs.
  void BuildGroups(bool uv, int outputs, int row_bytes);
  template <bool kAligned>
  void HorizontalRow(bool uv, const uint8_t* src_row, int row, int dst_width);
  template <bool kAligned>
  void VerticalRow(int dst_row, uint8_t* dst, int width);
  template <bool kAligned>
  void VerticalRows(const int16_t* upper, const int16_t* lower, int dst_row, uint8_t* dst, int width);
  bool StreamFits(Plane plane, int src_width, int src_height, int src_pitch, int dst_width, int dst_height) const;
  // The window slot holding source row r, produced there first when it does not yet.
  const int16_t* WindowRow(bool uv, const uint8_t* src, int r);

  ShortArray intermediate_;
  IntArray group_base_;
  ByteArray group_shuffle_;
  int vector_groups_ = 0;
  IntArray x_index_;
  ShortArray x_weights_;
  IntArray y_index_;
  ShortArray y_weights_;
  int pitch_ = 0;
  int source_rows_ = 0;
  int destination_width_ = 0;
  int destination_height_ = 0;
  // The streamed job: its source pitch, destination width, and which source row each of the
  // two window slots holds (-1: none).
  int stream_src_pitch_ = 0;
  int stream_dst_width_ = 0;
  int window_row_[2] = {-1, -1};
};
