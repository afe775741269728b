/*
 * Evens out local brightness by giving each block of the image its own tone curve and blending the
 * curves of neighbouring blocks. Apply_RGB converts to HSV, copies V into a separate buffer,
 * builds one mapping table per block from clipped histograms, remaps the buffer and writes V back
 * before converting to RGB. The tables must be complete before remapping starts, because remapping
 * overwrites the pixels the histograms are taken from. Work is split over short-lived threads;
 * those that remap the buffer are kept in v_threads_ and joined before shared buffers are reused
 * or freed.
 */
#include "EffectManager/Wdr.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>
#include <system_error>

#include <opencv2/imgproc.hpp>

#include "EffectManager/FilterSize.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

// Shared by all Wdr objects: constructing one sets it again for every other.
std::atomic<int32_t> numThread{1};

namespace {

constexpr int kMappingEntries = 256;
constexpr int kSlopeHigh = 10;
constexpr int kSlopeLow = 1;

// Truncates toward zero and holds to a byte; NaN lands on 0.
inline uint8_t ToByte(float value) {
  return value >= 255.0f ? 255 : (value > 0.0f ? static_cast<uint8_t>(value) : 0);
}

// Held to at least 1 because the band sizes are found by dividing by it.
int ThreadCount() { return std::max<int32_t>(1, numThread.load()); }

void LogError(const char* format, int a, int b) {
  char buffer[kLogBufferSize];
  GenerateDebugLogString(buffer, kLogBufferSize, format, a, b);
  KETREL_LOG(ERROR) << buffer;
}

}  // namespace

Wdr::Wdr() {
  // hardware_concurrency may return 0 when the number is unknown.
  numThread.store(static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));
}

// Threads must be joined before their std::thread objects are destroyed, otherwise the program
// terminates.
Wdr::~Wdr() {
  Release();
  JoinVBufferThreads();
}

bool Wdr::Init(const int& width, const int& height) {
  // Running threads still use the old size and buffers, so they end before either changes.
  JoinVBufferThreads();
  Release();
  if (!AcceptFilterSize("WDR", width, height, 3)) {
    width_ = height_ = blocks_across_ = blocks_down_ = 0;
    block_width_ = block_height_ = block_pixels_ = bins_ = 0;
    return false;
  }
  width_ = width;
  height_ = height;
  block_width_ = 256;
  bins_ = 256;
  block_height_ = 64;
  // Halves the block width until it divides the image width, and the bins with it, so the bin
  // count always equals the block width. A width of 1920 gives 128-pixel blocks, 15 across, with
  // 128 bins; a height of 1080 gives 8-pixel blocks, 135 down. An odd side ends at 1, which
  // divides everything.
  while (width_ % block_width_ != 0) {
    block_width_ /= 2;
    bins_ /= 2;
  }
  while (height_ % block_height_ != 0) block_height_ /= 2;
  block_pixels_ = block_width_ * block_height_;
  blocks_across_ = width_ / block_width_;
  blocks_down_ = height_ / block_height_;
  try {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    const size_t blocks = static_cast<size_t>(BlockCount());
    v_buffer_ = std::make_unique<uint8_t[]>(pixels);
    // Tables have 256 entries whatever the bin count, so remapping can index them directly by V.
    mapping_tables_ = std::make_unique<float[]>(blocks * kMappingEntries);
    histograms_ = std::make_unique<float[]>(blocks * static_cast<size_t>(bins_));
    levels_ = std::make_unique<float[]>(blocks * static_cast<size_t>(bins_));
    // Room for one thread per center band plus the four edge and four corner jobs that can be
    // running with them.
    v_threads_.reserve(static_cast<size_t>(ThreadCount()) + 8);
  } catch (const std::bad_alloc&) {
    LogError("[WDR] out of memory for image size %d x %d", width, height);
    // Frees whatever was allocated before the failure and leaves the object not ready, so later
    // calls refuse to process.
    Release();
    return false;
  }
  initialized_ = true;
  return true;
}

bool Wdr::Apply_RGB(unsigned char* rgb, const int& strength) {
  JoinVBufferThreads();
  if (!Ready()) {
    std::cout << "[WDR] Please set valid image size." << std::endl;
    return false;
  }
  if (rgb == nullptr) {
    LogError("[WDR] null image for size %d x %d", width_, height_);
    return false;
  }
  // Scales 0-255 to 0-1; the value is used when the block histograms are blended with a flat one.
  strength_ = static_cast<float>(strength) / 255.0f;
  bool done = false;
  try {
    cv::Mat image(height_, width_, CV_8UC3, rgb);
    cv::cvtColor(image, hsv_, cv::COLOR_RGB2HSV);
    // Points into hsv_ only for the length of this call. The V copy steps do nothing while it is
    // null, which is why it is cleared at the end on success and failure alike.
    hsv_pixels_ = hsv_.data;
    // These four steps depend on their order: fill the buffer, derive the tables from it, remap
    // it, then copy it back. Hue and saturation stay in hsv_ untouched.
    SetLightnessToVBuffer_Multithread();
    UpdateMappingTable();
    UpdateVBuffer();
    UpdateLightnessFromVBuffer_Multithread();
    cv::cvtColor(hsv_, image, cv::COLOR_HSV2RGB);
    // The header over the caller's pixels has the right size and type, so OpenCV writes in
    // place; copy back should it ever have reallocated.
    if (image.data != rgb) image.copyTo(cv::Mat(height_, width_, CV_8UC3, rgb));
    done = true;
  } catch (const std::exception& e) {
    KETREL_LOG(ERROR) << "[WDR] " << e.what();
  }
  hsv_pixels_ = nullptr;
  return done;
}

// Runs only the table and remapping steps, on whatever the V buffer holds and with the strength
// last set. Nothing is copied to or from an image here.
bool Wdr::DoWDR() {
  JoinVBufferThreads();
  if (!Ready()) {
    std::cout << "[WDR] Please set valid image size." << std::endl;
    return false;
  }
  UpdateMappingTable();
  UpdateVBuffer();
  return true;
}

// The threads are joined before anything is freed, since they read the tables and write the V
// buffer through raw pointers.
void Wdr::Release() {
  JoinVBufferThreads();
  ReleaseVBuffer();
  ReleaseBlockResource();
  initialized_ = false;
}

void Wdr::ReleaseVBuffer() {
  JoinVBufferThreads();
  v_buffer_.reset();
}

void Wdr::ReleaseBlockResource() {
  JoinVBufferThreads();
  mapping_tables_.reset();
  histograms_.reset();
  levels_.reset();
}

bool Wdr::Ready() const {
  // Each buffer is tested as well as the flag, because ReleaseVBuffer and ReleaseBlockResource
  // each free a part without clearing the flag.
  return initialized_ && v_buffer_ && mapping_tables_ && histograms_ && levels_;
}

// Gives direct, writable access to the buffer, row after row without padding. The span dangles
// after the next Init or release.
std::span<uint8_t> Wdr::VBuffer() {
  if (!v_buffer_) return {};
  return {v_buffer_.get(), static_cast<size_t>(width_) * static_cast<size_t>(height_)};
}

// Returns an empty span when the tables are gone or the index is outside the grid.
std::span<const float> Wdr::MappingTable(int block_index) const {
  if (!mapping_tables_ || block_index < 0 || block_index >= BlockCount()) return {};
  return {mapping_tables_.get() + static_cast<size_t>(block_index) * kMappingEntries,
          static_cast<size_t>(kMappingEntries)};
}

// Runs job(0) to job(bands - 1) and returns when all are finished, so a job may capture the
// caller's locals by reference.
template <typename Job>
void Wdr::RunBands(int bands, const Job& job) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(bands));
  for (int i = 0; i < bands; ++i) {
    try {
      threads.emplace_back(job, i);
    } catch (const std::system_error&) {
      job(i);  // no thread to be had: do the band here
    }
  }
  for (auto& thread : threads) thread.join();
}

// Starts a job and returns without waiting; JoinVBufferThreads collects it later. The job must
// therefore capture its values by copy. If no thread can be created, it runs here before
// returning.
template <typename Job>
void Wdr::StartVBufferThread(const Job& job) {
  try {
    v_threads_.emplace_back(job);
  } catch (const std::system_error&) {
    job();
  }
}

// ---- V copy steps --------------------------------------------------------------------------

void Wdr::SetLightnessToVBuffer_Multithread() {
  RunInColumnBands(&Wdr::SetLightnessToVBuffer_Range);
}

void Wdr::UpdateLightnessFromVBuffer_Multithread() {
  RunInColumnBands(&Wdr::UpdateLightnessFromVBuffer_Range);
}

// Splits the width into vertical bands so that no two threads touch the same byte. Ranges include
// both ends.
void Wdr::RunInColumnBands(void (Wdr::*range_step)(int2, int2)) {
  JoinVBufferThreads();
  if (!Ready() || hsv_pixels_ == nullptr) return;
  const int threads = ThreadCount();
  // Rounded up so that the bands cover every column. With 5 columns and 4 threads the chunk is 2:
  // the bands are 0-1, 2-3 and 4-4, and the fourth would start at 6, so it is skipped.
  const int chunk = (width_ + threads - 1) / threads;
  RunBands(threads, [&](int i) {
    const int x0 = i * chunk;
    const int x1 = std::min(width_, (i + 1) * chunk) - 1;
    if (x0 <= x1) (this->*range_step)({x0, 0}, {x1, height_ - 1});
  });
}

void Wdr::SetLightnessToVBuffer() {
  JoinVBufferThreads();
  if (!Ready() || hsv_pixels_ == nullptr) return;
  SetLightnessToVBuffer_Range({0, 0}, {width_ - 1, height_ - 1});
}

void Wdr::UpdateLightnessFromVBuffer() {
  JoinVBufferThreads();
  if (!Ready() || hsv_pixels_ == nullptr) return;
  UpdateLightnessFromVBuffer_Range({0, 0}, {width_ - 1, height_ - 1});
}

// Both corners are inclusive and are trimmed to the image, so a range that lies outside copies
// nothing. It does not join, since it also runs on band threads.
void Wdr::SetLightnessToVBuffer_Range(int2 first, int2 last) {
  if (!Ready() || hsv_pixels_ == nullptr) return;
  const int x0 = std::max(first.x, 0), x1 = std::min(last.x, width_ - 1);
  const int y0 = std::max(first.y, 0), y1 = std::min(last.y, height_ - 1);
  for (int y = y0; y <= y1; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
    const unsigned char* hsv = hsv_pixels_ + row * 3;
    uint8_t* v = v_buffer_.get() + row;
    // HSV pixels are three interleaved bytes with V as the third.
    for (int x = x0; x <= x1; ++x) v[x] = hsv[3 * x + 2];
  }
}

void Wdr::UpdateLightnessFromVBuffer_Range(int2 first, int2 last) {
  if (!Ready() || hsv_pixels_ == nullptr) return;
  const int x0 = std::max(first.x, 0), x1 = std::min(last.x, width_ - 1);
  const int y0 = std::max(first.y, 0), y1 = std::min(last.y, height_ - 1);
  for (int y = y0; y <= y1; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
    unsigned char* hsv = hsv_pixels_ + row * 3;
    const uint8_t* v = v_buffer_.get() + row;
    for (int x = x0; x <= x1; ++x) hsv[3 * x + 2] = v[x];
  }
}

// ---- Block mappings ------------------------------------------------------------------------

void Wdr::UpdateMappingTable() {
  // Remapping threads read these tables, so they must be finished before the tables are rewritten.
  JoinVBufferThreads();
  if (!Ready()) return;
  const int threads = ThreadCount();
  // Bands are cut in block columns rather than pixels. Each block writes only its own slice of
  // histograms_, levels_ and mapping_tables_, so the threads need no lock.
  const int chunk = (blocks_across_ + threads - 1) / threads;
  RunBands(threads, [&](int i) {
    const int bx0 = i * chunk;
    const int bx1 = std::min(blocks_across_, (i + 1) * chunk) - 1;
    if (bx0 <= bx1) UpdateMappingTable_Range({bx0, 0}, {bx1, blocks_down_ - 1});
  });
}

void Wdr::UpdateMappingTable_SingleThread() {
  JoinVBufferThreads();
  if (!Ready()) return;
  UpdateMappingTable_Range({0, 0}, {blocks_across_ - 1, blocks_down_ - 1});
}

void Wdr::UpdateMappingTable_Range(int2 first_block, int2 last_block) {
  if (!Ready()) return;
  const int bx0 = std::max(first_block.x, 0), bx1 = std::min(last_block.x, blocks_across_ - 1);
  const int by0 = std::max(first_block.y, 0), by1 = std::min(last_block.y, blocks_down_ - 1);
  // Passes each block as the offset of its top left pixel in the V buffer and its row by row index
  // in the grid.
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx)
      ComputeMappingTable_Block(by * block_height_ * width_ + bx * block_width_,
                                by * blocks_across_ + bx);
}

// Turns one block's pixels into its 256-entry curve: count, clip, blend, accumulate, then
// interpolate. The offset selects the pixels and the index selects where the results go; the
// caller must keep the two in step.
void Wdr::ComputeMappingTable_Block(const int& pixel_offset, const int& block_index) {
  if (!Ready()) return;
  // A negative offset becomes column -1 so that the check below refuses it. The check also refuses
  // a block that would run over the right or bottom side of the image.
  const int column = pixel_offset >= 0 ? pixel_offset % width_ : -1;
  const int row = pixel_offset >= 0 ? pixel_offset / width_ : -1;
  if (block_index < 0 || block_index >= BlockCount() || column < 0 ||
      column + block_width_ > width_ || row + block_height_ > height_) {
    LogError("[WDR] refused block %d at pixel offset %d", block_index, pixel_offset);
    return;
  }
  float* histogram = histograms_.get() + static_cast<size_t>(block_index) * bins_;
  float* level = levels_.get() + static_cast<size_t>(block_index) * bins_;
  float* map = mapping_tables_.get() + static_cast<size_t>(block_index) * kMappingEntries;
  // The number of V values per bin: 128 bins give 2, so values 0 and 1 share bin 0 and 255 falls
  // in bin 127, the last.
  const int bin_width = kMappingEntries / bins_;

  std::fill(histogram, histogram + bins_, 0.0f);
  const uint8_t* block = v_buffer_.get() + pixel_offset;
  for (int y = 0; y < block_height_; ++y) {
    const uint8_t* line = block + static_cast<size_t>(y) * width_;
    for (int x = 0; x < block_width_; ++x) histogram[line[x] / bin_width] += 1.0f;
  }

  // The count each bin would hold if the block were spread evenly. As there are as many bins as
  // pixels in a block row, it equals the block height.
  const float mean = static_cast<float>(block_pixels_) / static_cast<float>(bins_);
  SlopeModification(histogram, kSlopeHigh, kSlopeLow, static_cast<int>(mean));

  // The accumulated counts end at the block's pixel count, which this scale brings to 255.
  const float level_scale = 255.0f / static_cast<float>(block_pixels_);
  for (int i = 0; i < bins_; ++i) {
    // At strength_ 0 the clipped histogram is used as it is; at 1 every bin becomes the mean,
    // which makes the curve nearly a straight line.
    histogram[i] = histogram[i] * (1.0f - strength_) + mean * strength_;
    // Accumulates in place and in rising order: the previous entry is already blended and already
    // a running sum.
    if (i > 0) histogram[i] += histogram[i - 1];
    level[i] = std::min(std::trunc(histogram[i] * level_scale), 255.0f);
  }

  // Within a bin the curve climbs in a line from the level of the bin before toward its own. With
  // 64 bins, V 10 is bin 2 with remainder 2 of 4, so levels 20 and 28 for bins 1 and 2 give 24.
  for (int v = 0; v < kMappingEntries; ++v) {
    const int b = v / bin_width;
    const float low = b == 0 ? 0.0f : level[b - 1];
    map[v] = static_cast<float>(v % bin_width) * (level[b] - low) / static_cast<float>(bin_width) + low;
  }
}

// Limits each bin by a tent that is highest in the middle, then spreads what was cut off evenly
// over all bins. This keeps one dominant brightness from making the curve too steep, while the
// total count is kept apart from float rounding. With 256 bins and base 64, the limit is 64 at bin
// 0, 352 at bin 64 and 640 at bin 128.
void Wdr::SlopeModification(float* const& histogram, const int& high, const int& low, const int& base) {
  if (histogram == nullptr || bins_ <= 0) return;
  const int half = bins_ / 2;
  // With a single bin the tent has no slope to speak of (its limit is not a number), so
  // nothing is clipped.
  if (half == 0) return;
  const float step = static_cast<float>(high - low) / static_cast<float>(half);
  float total = 0.0f;
  for (int i = 0; i < bins_; ++i) {
    const float limit =
        (static_cast<float>(high) - static_cast<float>(std::abs(i - half)) * step) * static_cast<float>(base);
    if (histogram[i] > limit) {
      total += histogram[i] - limit;
      histogram[i] = limit;
    }
  }
  if (total > 0.0f) {
    const float share = total / static_cast<float>(bins_);
    // Every bin gets the share, those just clipped included, so a bin may end a little above its
    // limit.
    for (int i = 0; i < bins_; ++i) histogram[i] += share;
  }
}

// ---- Interpolation of the V buffer ---------------------------------------------------------
//
// Neighbour blocks whose weight is 0 are replaced by the pixel's own block: 0 x M adds exactly
// 0, so the result is unchanged, and a 1-pixel block dimension never reads past the grid.

void Wdr::UpdateVBuffer() {
  // The center, edge and corner steps cover separate pixels, so they can run at the same time and
  // each pixel is mapped once. The final join makes the buffer complete before anyone reads it.
  JoinVBufferThreads();
  if (!Ready()) return;
  UpdateVBufferCenter_MultiThread();
  UpdateVBufferEdge_MultiThread();
  UpdateVBufferCorner_MultiThread();
  JoinVBufferThreads();
}

// Blends the curves of the four nearest block centers for each pixel, which hides the borders
// between blocks. Pixels within half a block of the image sides lack some of those neighbours and
// belong to the edge and corner steps.
void Wdr::UpdateVBufferCenter_Range(int2 first, int2 last) {
  if (!Ready()) return;
  const int hw = block_width_ / 2, hh = block_height_ / 2;
  // Starting at half a block also keeps x - hw from going negative, where division and remainder
  // would pick the wrong block.
  const int x0 = std::max(first.x, hw), x1 = std::min(last.x, width_ - hw - 1);
  const int y0 = std::max(first.y, hh), y1 = std::min(last.y, height_ - hh - 1);
  if (x0 > x1) return;
  const float* maps = mapping_tables_.get();
  const float pixels = static_cast<float>(block_pixels_);
  for (int y = y0; y <= y1; ++y) {
    const int ty = (y - hh) / block_height_;
    const int dy = (y - hh) % block_height_;
    const int down = dy == 0 ? 0 : blocks_across_;
    uint8_t* line = v_buffer_.get() + static_cast<size_t>(y) * width_;
    for (int x = x0; x <= x1; ++x) {
      // With 128-pixel blocks, x = 100 lies 36 past the center of block 0, so block 0 weighs 92
      // and block 1 weighs 36 across. The four products of such weights add up to block_pixels_,
      // hence the division by it.
      const int tx = (x - hw) / block_width_;
      const int dx = (x - hw) % block_width_;
      const int right = dx == 0 ? 0 : 1;
      const int k = ty * blocks_across_ + tx;
      const int v = line[x];
      const float* m00 = maps + static_cast<size_t>(k) * kMappingEntries;
      const float* m01 = maps + static_cast<size_t>(k + right) * kMappingEntries;
      const float* m10 = maps + static_cast<size_t>(k + down) * kMappingEntries;
      const float* m11 = maps + static_cast<size_t>(k + down + right) * kMappingEntries;
      const float value = (static_cast<float>((block_height_ - dy) * (block_width_ - dx)) * m00[v] +
                           static_cast<float>((block_height_ - dy) * dx) * m01[v] +
                           static_cast<float>(dy * (block_width_ - dx)) * m10[v] +
                           static_cast<float>(dy * dx) * m11[v]) /
                          pixels;
      line[x] = ToByte(value);
    }
  }
}

// Between a side of the image and the nearest block centers there is no neighbour across, so only
// the curves above and below are blended. The rows of the corners are left out.
void Wdr::UpdateVBufferSideColumns(int x0, int x1, int block_column) {
  const int hh = block_height_ / 2;
  const float* maps = mapping_tables_.get();
  const float height = static_cast<float>(block_height_);
  for (int y = hh; y <= height_ - hh - 1; ++y) {
    const int ty = (y - hh) / block_height_;
    const int dy = (y - hh) % block_height_;
    const int k = ty * blocks_across_ + block_column;
    const float* m0 = maps + static_cast<size_t>(k) * kMappingEntries;
    const float* m1 = maps + static_cast<size_t>(dy == 0 ? k : k + blocks_across_) * kMappingEntries;
    uint8_t* line = v_buffer_.get() + static_cast<size_t>(y) * width_;
    for (int x = x0; x <= x1; ++x) {
      const int v = line[x];
      line[x] = ToByte((static_cast<float>(dy) * m1[v] + static_cast<float>(block_height_ - dy) * m0[v]) / height);
    }
  }
}

// The counterpart for the top and bottom strips: the block row is fixed and the blend runs only
// between left and right neighbours.
void Wdr::UpdateVBufferSideRows(int y0, int y1, int block_row) {
  const int hw = block_width_ / 2;
  const float* maps = mapping_tables_.get();
  const float width = static_cast<float>(block_width_);
  for (int y = y0; y <= y1; ++y) {
    uint8_t* line = v_buffer_.get() + static_cast<size_t>(y) * width_;
    for (int x = hw; x <= width_ - hw - 1; ++x) {
      const int tx = (x - hw) / block_width_;
      const int dx = (x - hw) % block_width_;
      const int k = block_row * blocks_across_ + tx;
      const float* m0 = maps + static_cast<size_t>(k) * kMappingEntries;
      const float* m1 = maps + static_cast<size_t>(dx == 0 ? k : k + 1) * kMappingEntries;
      const int v = line[x];
      line[x] = ToByte((static_cast<float>(dx) * m1[v] + static_cast<float>(block_width_ - dx) * m0[v]) / width);
    }
  }
}

// Beyond the outermost block center in both directions only one block is near, so its curve is
// applied without blending.
void Wdr::UpdateVBufferCornerRegion(int x0, int x1, int y0, int y1, int block_index) {
  const float* map = mapping_tables_.get() + static_cast<size_t>(block_index) * kMappingEntries;
  for (int y = y0; y <= y1; ++y) {
    uint8_t* line = v_buffer_.get() + static_cast<size_t>(y) * width_;
    for (int x = x0; x <= x1; ++x) line[x] = ToByte(map[line[x]]);
  }
}

void Wdr::UpdateVBufferCenter_MultiThread() {
  // The flag means this step has been started since the last join. Joining first prevents two
  // passes from remapping the same pixels at once.
  if (center_running_) JoinVBufferThreads();
  if (!Ready()) return;
  center_running_ = true;
  const int threads = ThreadCount();
  const int hw = block_width_ / 2, hh = block_height_ / 2;
  const int chunk = (width_ - 2 * hw + threads - 1) / threads;
  // With a single block across or down there are no pixels between block centers, and the edge and
  // corner steps do all the work.
  if (chunk <= 0 || hh > height_ - hh - 1) return;
  for (int i = 0; i < threads; ++i) {
    const int x0 = hw + i * chunk;
    const int x1 = std::min(width_ - hw - 1, hw + i * chunk + chunk - 1);
    if (x0 > x1) continue;
    // Everything but the object is captured by value, because this method returns while the
    // threads are still running.
    StartVBufferThread([this, x0, x1, hh] { UpdateVBufferCenter_Range({x0, hh}, {x1, height_ - hh - 1}); });
  }
}

void Wdr::UpdateVBufferEdge_MultiThread() {
  if (edge_running_) JoinVBufferThreads();
  if (!Ready()) return;
  edge_running_ = true;
  const int hw = block_width_ / 2, hh = block_height_ / 2;
  // hw is 0 for blocks one pixel wide, where no side strip exists. The second test skips images
  // with a single block row, whose sides belong wholly to the corners.
  if (hw > 0 && hh <= height_ - hh - 1) {
    StartVBufferThread([this, hw] { UpdateVBufferSideColumns(0, hw - 1, 0); });
    StartVBufferThread([this, hw] { UpdateVBufferSideColumns(width_ - hw, width_ - 1, blocks_across_ - 1); });
  }
  if (hh > 0 && hw <= width_ - hw - 1) {
    StartVBufferThread([this, hh] { UpdateVBufferSideRows(0, hh - 1, 0); });
    StartVBufferThread([this, hh] { UpdateVBufferSideRows(height_ - hh, height_ - 1, blocks_down_ - 1); });
  }
}

void Wdr::UpdateVBufferCorner_MultiThread() {
  if (corner_running_) JoinVBufferThreads();
  if (!Ready()) return;
  corner_running_ = true;
  const int hw = block_width_ / 2, hh = block_height_ / 2;
  // If blocks are one pixel wide or high, the corner areas are empty.
  if (hw == 0 || hh == 0) return;
  const int right = width_ - hw, bottom = height_ - hh;
  const int last_row = (blocks_down_ - 1) * blocks_across_;
  StartVBufferThread([=, this] { UpdateVBufferCornerRegion(0, hw - 1, 0, hh - 1, 0); });
  StartVBufferThread([=, this] { UpdateVBufferCornerRegion(right, width_ - 1, 0, hh - 1, blocks_across_ - 1); });
  StartVBufferThread([=, this] { UpdateVBufferCornerRegion(0, hw - 1, bottom, height_ - 1, last_row); });
  StartVBufferThread(
      [=, this] { UpdateVBufferCornerRegion(right, width_ - 1, bottom, height_ - 1, BlockCount() - 1); });
}

// Waits for the center, edge and corner threads and clears the flags that mark those steps as
// started. It must not be called from one of these threads, which would then wait for itself; the
// remapping jobs they run do not call it.
void Wdr::JoinVBufferThreads() {
  for (auto& thread : v_threads_)
    if (thread.joinable()) thread.join();
  v_threads_.clear();
  center_running_ = edge_running_ = corner_running_ = false;
}

void Wdr::UpdateVBufferCenter_SingleThread() {
  JoinVBufferThreads();
  if (!Ready()) return;
  // The whole image is passed and the range step trims it to the center area.
  UpdateVBufferCenter_Range({0, 0}, {width_ - 1, height_ - 1});
}

// Runs the four strips one after another on the calling thread. Each helper's own loop is empty
// when a single block row or column leaves no strip.
void Wdr::UpdateVBufferEdge_SingleThread() {
  JoinVBufferThreads();
  if (!Ready()) return;
  const int hw = block_width_ / 2, hh = block_height_ / 2;
  if (hw > 0) {
    UpdateVBufferSideColumns(0, hw - 1, 0);
    UpdateVBufferSideColumns(width_ - hw, width_ - 1, blocks_across_ - 1);
  }
  if (hh > 0) {
    UpdateVBufferSideRows(0, hh - 1, 0);
    UpdateVBufferSideRows(height_ - hh, height_ - 1, blocks_down_ - 1);
  }
}

// Maps the same four areas as the threaded form, each with the curve of the corner block it lies
// in.
void Wdr::UpdateVBufferCorner_SingleThread() {
  JoinVBufferThreads();
  if (!Ready()) return;
  const int hw = block_width_ / 2, hh = block_height_ / 2;
  if (hw == 0 || hh == 0) return;
  const int last_row = (blocks_down_ - 1) * blocks_across_;
  UpdateVBufferCornerRegion(0, hw - 1, 0, hh - 1, 0);
  UpdateVBufferCornerRegion(width_ - hw, width_ - 1, 0, hh - 1, blocks_across_ - 1);
  UpdateVBufferCornerRegion(0, hw - 1, height_ - hh, height_ - 1, last_row);
  UpdateVBufferCornerRegion(width_ - hw, width_ - 1, height_ - hh, height_ - 1, BlockCount() - 1);
}
