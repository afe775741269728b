#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "KetrelLayoutTypes.h"

// Threads per pixel pass of the image filters; every Wdr constructor stores the machine's
// hardware thread count (at least 1) here.
extern std::atomic<int32_t> numThread;

// Local tone mapping (wide dynamic range) of 8-bit interleaved RGB images, in place: the V
// channel of the HSV image is equalised block by block with clipped, blended histograms, and
// the block mappings are interpolated bilinearly between block centres so that no block edges
// show. Dark and bright regions of a backlit picture each get their own mapping.
//
// One object is used by one caller thread at a time. The multithreaded steps start their own
// threads; every other operation first joins any V-buffer threads still running, so buffers are
// never freed or rebuilt under a running pass.
class Wdr {
 public:
  Wdr();
  ~Wdr();
  Wdr(const Wdr&) = delete;
  Wdr& operator=(const Wdr&) = delete;

  // Sizes the blocks and allocates the buffers. A size of 0 or less (or one too large to
  // address) is refused with an ERROR line: the filter is released and stays uninitialised.
  bool Init(const int& width, const int& height);
  // Filters width x height RGB pixels (3 bytes each, no row gaps) in place; strength 0-255 is
  // the weight of a flat histogram (0: clipped equalisation, 255: close to the identity).
  // Before Init, or after the buffers were released, prints
  // "[WDR] Please set valid image size." and leaves the image untouched.
  bool Apply_RGB(unsigned char* rgb, const int& strength);
  // UpdateMappingTable then UpdateVBuffer on the V buffer as it is.
  bool DoWDR();
  void Release();
  void ReleaseVBuffer();
  void ReleaseBlockResource();

  // Steps of Apply_RGB. The V copy steps need the HSV image, which exists only inside
  // Apply_RGB; elsewhere they do nothing. Ranges are inclusive and clamped to their region.
  void SetLightnessToVBuffer_Multithread();
  void UpdateMappingTable();
  void UpdateVBuffer();
  void UpdateLightnessFromVBuffer_Multithread();
  void SetLightnessToVBuffer_Range(int2 first, int2 last);
  void UpdateLightnessFromVBuffer_Range(int2 first, int2 last);
  void UpdateMappingTable_Range(int2 first_block, int2 last_block);
  void UpdateVBufferCenter_Range(int2 first, int2 last);
  // Histogram, blend and mapping of one block; refused (ERROR line) unless the block index is
  // on the grid and a block starting at the offset lies wholly inside one band of rows.
  void ComputeMappingTable_Block(const int& pixel_offset, const int& block_index);
  // Clips `histogram` (bins values) under a tent-shaped limit, high x base at the middle bin
  // falling to low x base at bin 0, and spreads the surplus evenly over all bins.
  void SlopeModification(float* const& histogram, const int& high, const int& low, const int& base);
  // Start the threads of one V-buffer pass without waiting; JoinVBufferThreads waits for all.
  void UpdateVBufferCenter_MultiThread();
  void UpdateVBufferEdge_MultiThread();
  void UpdateVBufferCorner_MultiThread();
  void JoinVBufferThreads();

  // The same results on the calling thread.
  void SetLightnessToVBuffer();
  void UpdateLightnessFromVBuffer();
  void UpdateMappingTable_SingleThread();
  void UpdateVBufferCenter_SingleThread();
  void UpdateVBufferEdge_SingleThread();
  void UpdateVBufferCorner_SingleThread();

  bool IsInitialized() const { return initialized_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BlocksAcross() const { return blocks_across_; }
  int BlocksDown() const { return blocks_down_; }
  int BlockWidth() const { return block_width_; }
  int BlockHeight() const { return block_height_; }
  int BlockPixels() const { return block_pixels_; }
  int Bins() const { return bins_; }
  float Strength() const { return strength_; }
  // The V channel being worked on, row by row; empty when not allocated.
  std::span<uint8_t> VBuffer();
  // The 256-entry V mapping of one block (row by row); empty when out of range or released.
  std::span<const float> MappingTable(int block_index) const;

 private:
  bool Ready() const;
  int BlockCount() const { return blocks_across_ * blocks_down_; }
  // Runs job(i) for each non-empty band i on its own thread and joins them all.
  template <typename Job>
  void RunBands(int bands, const Job& job);
  // One range step over the whole image, split into column bands run on their own threads.
  void RunInColumnBands(void (Wdr::*range_step)(int2, int2));
  template <typename Job>
  void StartVBufferThread(const Job& job);

  // Left or right edge: columns x0..x1 interpolated vertically in one block column.
  void UpdateVBufferSideColumns(int x0, int x1, int block_column);
  // Top or bottom edge: rows y0..y1 interpolated horizontally in one block row.
  void UpdateVBufferSideRows(int y0, int y1, int block_row);
  void UpdateVBufferCornerRegion(int x0, int x1, int y0, int y1, int block_index);

  bool initialized_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t blocks_across_ = 0;
  int32_t blocks_down_ = 0;
  int32_t block_width_ = 0;
  int32_t block_height_ = 0;
  int32_t block_pixels_ = 0;
  int32_t bins_ = 0;
  float strength_ = 0.0f;
  unsigned char* hsv_pixels_ = nullptr;
  std::unique_ptr<uint8_t[]> v_buffer_;
  std::unique_ptr<float[]> mapping_tables_;
  std::unique_ptr<float[]> histograms_;
  std::unique_ptr<float[]> levels_;
  std::vector<std::thread> v_threads_;
  // Passes whose threads run now: a pass started again is joined first, so no two threads ever
  // map the same pixel.
  bool center_running_ = false;
  bool edge_running_ = false;
  bool corner_running_ = false;

  // Kept between calls so that a warm filter does not allocate its HSV image per frame.
  cv::Mat hsv_;
};
