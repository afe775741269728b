/*
 * Composes a BGRA picture from up to 20 regions, each cut from an NV12 source or a thumbnail. A
 * first pass turns destination rectangles into whole-pixel areas and blackens what none of them
 * will cover; a second draws the entries in list order, each followed by its borders, so a later
 * entry also hides an earlier one's border. Flat regions go through the resizer and projected ones
 * through a per-slot cached sampling map, with the row work handed to the worker pool. The scratch
 * pictures and maps are members reused from draw to draw, so one kernel cannot serve two runs at
 * once.
 */
#include "LayoutKernel.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

const cv::Scalar kOpaqueBlack(0, 0, 0, 255);

// Pixels whose centres lie in [start, start + length).
bool CoveredSpan(float start, float length, int& first, int& end) {
  if (!std::isfinite(start) || !std::isfinite(length) || length <= 0.0f) return false;
  // A pixel p has its centre at p + 0.5, so the first one covered is ceil(start - 0.5) and `end`
  // is exclusive. Start 10.5 with length 2 gives 10 and 12, that is pixels 10 and 11; start 0.6
  // with length 0.3 gives 1 and 1, which holds no centre and returns false.
  const double a = std::ceil(static_cast<double>(start) - 0.5);
  const double b = std::ceil(static_cast<double>(start) + static_cast<double>(length) - 0.5);
  if (b <= a || a > 1e7 || b < -1e7) return false;
  first = static_cast<int>(a);
  end = static_cast<int>(b);
  return true;
}

int RoundedInt(float value, int low, int high) {
  // NaN and both infinities give `low`, so an infinite size becomes the smallest one allowed, not
  // the largest.
  if (!std::isfinite(value)) return low;
  return static_cast<int>(std::clamp(std::lround(static_cast<double>(value)), static_cast<long>(low),
                                     static_cast<long>(high)));
}

void DrawBorders(const RoiProperty& d, float width, const cv::Rect& area, const cv::Vec4b& colour, cv::Mat& out) {
  const cv::Rect visible = area & cv::Rect(0, 0, out.cols, out.rows);
  if (visible.empty() || !(width > 0.0f)) return;
  // Bands are computed from the unclipped area and cut to the visible part here, so an edge lying
  // off the output is not redrawn at the output's rim, and a border thicker than the region stays
  // inside it.
  auto band = [&](cv::Rect r) {
    r &= visible;
    if (!r.empty()) out(r).setTo(cv::Scalar(colour[0], colour[1], colour[2], colour[3]));
  };
  // A centre within `width` of the edge: v + 0.5 < y + width, v + 0.5 >= y + h - width.
  const int topEnd = static_cast<int>(std::ceil(static_cast<double>(d.y) + width - 0.5));
  // With y = 10, height = 20 and a border of 3, topEnd is ceil(12.5) = 13 and bottomStart is
  // ceil(26.5) = 27, so rows 10 to 12 and 27 to 29 are coloured.
  const int bottomStart = static_cast<int>(std::ceil(static_cast<double>(d.y) + d.height - width - 0.5));
  const int leftEnd = static_cast<int>(std::ceil(static_cast<double>(d.x) + width - 0.5));
  const int rightStart = static_cast<int>(std::ceil(static_cast<double>(d.x) + d.width - width - 0.5));
  if (d.edge_top) band(cv::Rect(area.x, area.y, area.width, topEnd - area.y));
  if (d.edge_bottom) band(cv::Rect(area.x, bottomStart, area.width, area.br().y - bottomStart));
  if (d.edge_left) band(cv::Rect(area.x, area.y, leftEnd - area.x, area.height));
  if (d.edge_right) band(cv::Rect(rightStart, area.y, area.br().x - rightStart, area.height));
}

// A rows x cols BGRA picture in `store`, which grows only when a larger one is asked for, so
// regions of changing sizes draw without allocating.
cv::Mat ScratchOf(cv::Mat& store, int rows, int cols) {
  // Each side grows separately: 100 x 400 followed by 300 x 200 leaves a 300 x 400 store that
  // serves both.
  if (store.rows < rows || store.cols < cols)
    store.create(std::max(store.rows, rows), std::max(store.cols, cols), CV_8UC4);
  // The result is a view into `store`, still holding old pixels; the caller must overwrite it, and
  // the next request on the same store reuses the memory.
  return store(cv::Rect(0, 0, cols, rows));
}

// Opaque black wherever none of `areas` (all inside the output) will draw; every drawn area
// writes each of its pixels, so the rest need not be cleared first.
void FillUncovered(cv::Mat& out, const cv::Rect* areas, int count) {
  if (count == 0) {
    out.setTo(kOpaqueBlack);
    return;
  }
  // Cuts the output into horizontal bands at every top and bottom edge. Room is needed for two
  // edges per area plus the output's own first and last row.
  std::array<int, 2 * kLayoutEntries + 2> rows{};
  int rowCount = 0;
  rows[static_cast<std::size_t>(rowCount++)] = 0;
  rows[static_cast<std::size_t>(rowCount++)] = out.rows;
  for (int i = 0; i < count; ++i) {
    rows[static_cast<std::size_t>(rowCount++)] = areas[i].y;
    rows[static_cast<std::size_t>(rowCount++)] = areas[i].br().y;
  }
  std::sort(rows.begin(), rows.begin() + rowCount);
  std::array<std::pair<int, int>, kLayoutEntries> spans{};
  for (int b = 0; b + 1 < rowCount; ++b) {
    const int top = rows[static_cast<std::size_t>(b)];
    const int bottom = rows[static_cast<std::size_t>(b) + 1];
    // Areas sharing an edge produce duplicate boundaries, hence empty bands.
    if (bottom <= top) continue;
    int spanCount = 0;
    // No area starts or ends inside a band, so each one either spans its full height or misses it.
    for (int i = 0; i < count; ++i)
      if (areas[i].y <= top && areas[i].br().y >= bottom)
        spans[static_cast<std::size_t>(spanCount++)] = {areas[i].x, areas[i].br().x};
    std::sort(spans.begin(), spans.begin() + spanCount);
    int x = 0;
    // The extra last round uses the output's right edge as the start, which fills the gap after
    // the final span.
    for (int i = 0; i <= spanCount; ++i) {
      const int start = i < spanCount ? spans[static_cast<std::size_t>(i)].first : out.cols;
      if (start > x) out(cv::Rect(x, top, start - x, bottom - top)).setTo(kOpaqueBlack);
      // Spans may nest, so x must not move back: after 0..100, a span 20..50 leaves x at 100.
      if (i < spanCount) x = std::max(x, spans[static_cast<std::size_t>(i)].second);
    }
  }
}

}  // namespace

bool LayoutKernel::ProjectedSource(const Project& p, const RoiProperty& d, float srcWidth, float srcHeight,
                                   float u, float v, float& sx, float& sy) {
  const int type = static_cast<int>(p.projectType);
  if (type == 3) {
    sx = 0.0f;
    sy = 0.0f;
    return true;
  }
  // The pinhole ray through the pixel, turned by the region's rotation.
  const float du = u - d.x - d.width / 2.0f;
  const float dv = v - d.y - d.height / 2.0f;
  const float rx = p.roi_r, ry = du, rz = -dv;
  const float n = std::sqrt(rx * rx + ry * ry + rz * rz);
  if (!(n > 0.0f)) return false;
  const auto& c = p.matrix;
  // Each component is the dot product of one inner array of the matrix with the ray. If those
  // arrays are the matrix's columns, this multiplies by its transpose, which for a pure rotation
  // is the inverse.
  const float wx = (c[0][0] * rx + c[0][1] * ry + c[0][2] * rz) / n;
  const float wy = (c[1][0] * rx + c[1][1] * ry + c[1][2] * rz) / n;
  const float wz = (c[2][0] * rx + c[2][1] * ry + c[2][2] * rz) / n;
  const float longitude = std::atan2(wy, wx);
  const float horizontal = std::sqrt(wx * wx + wy * wy);
  // Tangent of the elevation, negated so that upward rays give smaller rows. A vertical ray has no
  // horizontal part, so a huge finite value replaces the division by zero.
  const float tanE = horizontal > 0.0f ? -wz / horizontal : (wz > 0.0f ? -1e30f : 1e30f);
  const float h = p.max_height_range;
  const float w = srcWidth;
  float x = 0.0f;
  float y = 0.0f;
  if (type == 0 || type == 1) {
    if (!(p.angle != 0.0f)) return false;
    // `angle` acts as radians per source pixel, with longitude 0 at the middle column. For w =
    // 3600 and angle = 2 pi / 3600, a longitude of pi / 2 is 900 pixels, so x = 2700.
    x = w / 2.0f + longitude / p.angle;
    // Type 0 spaces rows by the elevation angle, type 1 by its tangent. The clamp keeps rounding
    // just past 1 from making asin return NaN.
    const float e = type == 0 ? -std::asin(std::clamp(wz, -1.0f, 1.0f)) : tanE;
    y = e / p.angle + h / 2.0f - p.offset_height;
  } else if (type == 2) {
    // g * sin(longitude) equals 2 tan(longitude / 2), so 90 degrees lands at w / 2 + 2 * w / 4 =
    // w, the right edge. Near 180 degrees g grows without bound and the range check below rejects
    // the point.
    const float g = 2.0f / (std::cos(longitude) + 1.0f);
    x = w / 2.0f + g * std::sin(longitude) * w / 4.0f;
    y = tanE * g * ((std::cos(0.92f * longitude) - 1.0f) * -0.05f + 1.0f) * w / 4.0f + h / 2.0f - p.offset_height;
  } else {
    return false;
  }
  // The far edges x = w and y = srcHeight are accepted; drawProjected clamps them to the last
  // sample.
  if (!std::isfinite(x) || !std::isfinite(y) || y < 0.0f || x < 0.0f || x > w || y > srcHeight) return false;
  sx = x;
  sy = y;
  return true;
}

bool LayoutKernel::run(const LayoutProperty& layout, std::span<const RoiProperty, kLayoutEntries> srcList,
                       std::span<const RoiProperty, kLayoutEntries> dstList, const Nv12View& source,
                       const ConstBgraView& thumbnailRgba, const BgraView& output) {
  if (source.y == nullptr || source.uv == nullptr || source.width < 2 || source.height < 2 || source.width % 2 != 0 ||
      source.height % 2 != 0 || source.yStride < static_cast<std::size_t>(source.width) ||
      source.uvStride < static_cast<std::size_t>(source.width) || output.data == nullptr || output.width <= 0 ||
      output.height <= 0)
    return false;
  const Nv12View& src = source;
  // Wraps the caller's memory without copying, so drawing into `out` or its sub-rectangles writes
  // the output directly.
  cv::Mat out(output.height, output.width, CV_8UC4, output.data, output.stride);
  cv::Mat thumbnail;
  if (thumbnailRgba.data != nullptr && thumbnailRgba.width > 0 && thumbnailRgba.height > 0)
    thumbnail = cv::Mat(thumbnailRgba.height, thumbnailRgba.width, CV_8UC4,
                        const_cast<std::uint8_t*>(thumbnailRgba.data), thumbnailRgba.stride);
  // Where each entry draws, in list order; entries that draw nothing are left out.
  std::array<cv::Rect, kLayoutEntries> areas{};
  std::array<bool, kLayoutEntries> draws{};
  int drawn = 0;
  const cv::Rect bounds(0, 0, out.cols, out.rows);
  for (int i = 0; i < kLayoutEntries; ++i) {
    const RoiProperty& d = dstList[static_cast<std::size_t>(i)];
    int x0, x1, y0, y1;
    if (!CoveredSpan(d.x, d.width, x0, x1) || !CoveredSpan(d.y, d.height, y0, y1)) {
      maps_[static_cast<std::size_t>(i)].valid = false;
      continue;
    }
    areas[static_cast<std::size_t>(i)] = cv::Rect(x0, y0, x1 - x0, y1 - y0);
    const cv::Rect visible = areas[static_cast<std::size_t>(i)] & bounds;
    // A thumbnail entry without a picture is skipped whole, borders included, so an earlier entry
    // beneath it stays visible.
    if (visible.empty() || (d.isThumbnail && thumbnail.empty())) continue;
    draws[static_cast<std::size_t>(i)] = true;
    // Packed by `drawn`, not indexed by i, since FillUncovered reads the first `drawn` items;
    // `areas` keeps the list index and the unclipped rectangle.
    visibleAreas_[static_cast<std::size_t>(drawn++)] = visible;
  }
  FillUncovered(out, visibleAreas_.data(), drawn);

  auto channel = [](float c) { return static_cast<uchar>(RoundedInt(c * 255.0f, 0, 255)); };
  // The record holds r, g, b and the output is B, G, R, A, so the order is reversed. A channel of
  // 0.5 becomes 127.5 and rounds to 128.
  const cv::Vec4b border(channel(layout.border_rgb[2]), channel(layout.border_rgb[1]), channel(layout.border_rgb[0]), 255);

  for (int i = 0; i < kLayoutEntries; ++i) {
    if (!draws[static_cast<std::size_t>(i)]) continue;
    const RoiProperty& d = dstList[static_cast<std::size_t>(i)];
    const cv::Rect& area = areas[static_cast<std::size_t>(i)];
    if (d.isThumbnail) {
      drawThumbnail(area, thumbnail, out);
    } else if (d.project.activate) {
      drawProjected(i, d, area, src, out);
    } else {
      drawFlat(srcList[static_cast<std::size_t>(i)], area, src, out);
    }
    DrawBorders(d, layout.border_width, area, border, out);
  }
  return true;
}

void LayoutKernel::drawFlat(const RoiProperty& s, const cv::Rect& area, const Nv12View& source, cv::Mat& out) {
  const int w = source.width;
  const int h = source.height;
  const int sw = RoundedInt(s.width, 1, w);
  const int sh = RoundedInt(s.height, 1, h);
  // Wraps the start column into 0..w-1; % keeps the sign, so -100 in a 3840 wide picture needs w
  // added to give 3740. The bounds keep the value within int before the remainder.
  int sx = RoundedInt(s.x, -(1 << 28), 1 << 28) % w;
  if (sx < 0) sx += w;
  // Vertically there is no wrap: the top is held so that sy + sh does not pass the last row.
  const int sy = std::clamp(RoundedInt(s.y, -(1 << 28), 1 << 28), 0, h - sh);

  const cv::Rect bounds(0, 0, out.cols, out.rows);
  // A region partly off the output is scaled at full size into scratch and then cropped, so
  // clipping does not change its scale.
  const bool inside = (area & bounds) == area;
  cv::Mat target;
  if (inside) {
    target = out(area);
  } else {
    target = ScratchOf(scratch_, area.height, area.width);
  }
  const int firstPart = std::min(sw, w - sx);
  if (firstPart == sw) {
    resizer_.resize(source, cv::Rect(sx, sy, sw, sh), target, pool_);
  } else {
    // Across the seam: the part up to the right edge, then the rest from column 0.
    const int split = std::clamp(static_cast<int>(std::lround(static_cast<double>(firstPart) * area.width / sw)), 0,
                                 area.width);
    // A narrow region can round the split to 0 or to the full width; the part with no columns is
    // then skipped. With w = 3840, sx = 3740, sw = 400 and a 200 wide area, firstPart is 100 and
    // split is 50.
    if (split > 0) {
      cv::Mat left = target.colRange(0, split);
      resizer_.resize(source, cv::Rect(sx, sy, firstPart, sh), left, pool_);
    }
    if (split < area.width) {
      cv::Mat right = target.colRange(split, area.width);
      resizer_.resize(source, cv::Rect(0, sy, sw - firstPart, sh), right, pool_);
    }
  }
  if (!inside) {
    const cv::Rect visible = area & bounds;
    target(visible - area.tl()).copyTo(out(visible));
  }
}

void LayoutKernel::drawThumbnail(const cv::Rect& area, const cv::Mat& thumbnail, cv::Mat& out) {
  cv::Mat scaled = ScratchOf(thumbnailScratch_, area.height, area.width);
  // `scaled` already has the requested size and type, so OpenCV writes into the scratch memory
  // instead of allocating; the same holds for `part` and the output below.
  cv::resize(thumbnail, scaled, area.size(), 0, 0, cv::INTER_LINEAR);
  const cv::Rect visible = area & cv::Rect(0, 0, out.cols, out.rows);
  cv::Mat part = out(visible);
  cv::cvtColor(scaled(visible - area.tl()), part, cv::COLOR_RGBA2BGRA);
}

cv::Mat LayoutKernel::convertedArea(const Nv12View& source, const cv::Rect& area) {
  cv::Mat converted = ScratchOf(sourceScratch_, area.height, area.width);
  pool_.run(area.height, 16, [&](int begin, int end, int) {
    for (int r = begin; r < end; ++r) {
      // The absolute source row is needed for chroma: one UV row serves two luma rows, so rows 6
      // and 7 both read UV row 3, even when the area starts on an odd row.
      const int row = area.y + r;
      nv12::ConvertRow(source.y + static_cast<std::size_t>(row) * source.yStride,
                       source.uv + static_cast<std::size_t>(row / 2) * source.uvStride, area.x, area.width,
                       converted.ptr<std::uint32_t>(r));
    }
  });
  return converted;
}

void LayoutKernel::drawProjected(int slot, const RoiProperty& d, const cv::Rect& area, const Nv12View& source,
                                 cv::Mat& out) {
  const cv::Rect visible = area & cv::Rect(0, 0, out.cols, out.rows);
  CachedMap& map = maps_[static_cast<std::size_t>(slot)];
  const float srcWidth = static_cast<float>(source.width);
  const float srcHeight = static_cast<float>(source.height);
  // The key covers the whole entry, the source size and the clipped area, so even a changed edge
  // flag rebuilds the map. A NaN field compares unequal to itself and rebuilds it on each draw.
  if (!map.valid || !(map.dst == d) || map.srcWidth != srcWidth || map.srcHeight != srcHeight || map.area != visible) {
    map.floatX.create(visible.height, visible.width, CV_32FC1);
    map.floatY.create(visible.height, visible.width, CV_32FC1);
    const float upper = d.project.upper_y;
    const float bottom = d.project.bottom_y;
    pool_.run(visible.height, 8, [&](int begin, int end, int) {
      for (int r = begin; r < end; ++r) {
        const int v = visible.y + r;
        float* mx = map.floatX.ptr<float>(r);
        float* my = map.floatY.ptr<float>(r);
        // The limits are output rows compared with the row index, not its centre: 100 and 200 keep
        // rows 100 to 199.
        const bool rowLive = static_cast<float>(v) >= upper && static_cast<float>(v) < bottom;
        for (int c = 0; c < visible.width; ++c) {
          float sx = 0.0f, sy = 0.0f;
          if (rowLive && ProjectedSource(d.project, d, srcWidth, srcHeight, static_cast<float>(visible.x + c) + 0.5f,
                                         static_cast<float>(v) + 0.5f, sx, sy)) {
            // Pixel units to sample positions; held inside so the picture's edge is not blended with black.
            mx[c] = std::clamp(sx - 0.5f, 0.0f, srcWidth - 1.0f);
            my[c] = std::clamp(sy - 0.5f, 0.0f, srcHeight - 1.0f);
          } else {
            // Far enough outside that the right and lower neighbours are outside too, so remap
            // yields pure border colour.
            mx[c] = -16.0f;
            my[c] = -16.0f;
          }
        }
      }
    });
    // Splits each position into whole pixels and a fraction index in steps of 1/32, the form remap
    // reads fastest; 10.25 becomes 10 and 8/32.
    cv::convertMaps(map.floatX, map.floatY, map.fixedXY, map.fraction, CV_16SC2);
    // Only the pixels the map reads (each sample and its right and lower neighbours) are
    // converted for a draw; the map is moved to that rectangle's origin.
    int firstX = source.width, firstY = source.height, lastX = -1, lastY = -1;
    for (int r = 0; r < map.fixedXY.rows; ++r) {
      const cv::Vec2s* xy = map.fixedXY.ptr<cv::Vec2s>(r);
      for (int c = 0; c < map.fixedXY.cols; ++c) {
        if (xy[c][0] < 0 || xy[c][1] < 0) continue;  // stays black
        firstX = std::min(firstX, static_cast<int>(xy[c][0]));
        firstY = std::min(firstY, static_cast<int>(xy[c][1]));
        lastX = std::max(lastX, static_cast<int>(xy[c][0]) + 1);
        lastY = std::max(lastY, static_cast<int>(xy[c][1]) + 1);
      }
    }
    // Clipping may drop the neighbour past the last column or row. That is harmless because
    // positions were clamped to the last sample, where that neighbour has zero weight.
    map.sourceArea = lastX < 0 ? cv::Rect()
                               : cv::Rect(firstX, firstY, lastX - firstX + 1, lastY - firstY + 1) &
                                     cv::Rect(0, 0, source.width, source.height);
    // The draw below hands remap a picture starting at sourceArea's origin, so positions must be
    // relative to it. Black pixels only become more negative and stay outside.
    map.fixedXY -= cv::Scalar(map.sourceArea.x, map.sourceArea.y);
    map.valid = true;
    map.dst = d;
    map.srcWidth = srcWidth;
    map.srcHeight = srcHeight;
    map.area = visible;
    ++map_builds_;
  }
  cv::Mat target = out(visible);
  // No pixel of the region reaches the source, but the area was left out of the black fill, so it
  // must be painted here.
  if (map.sourceArea.empty()) {
    target.setTo(kOpaqueBlack);
    return;
  }
  cv::remap(convertedArea(source, map.sourceArea), target, map.fixedXY, map.fraction, cv::INTER_LINEAR,
            cv::BORDER_CONSTANT, kOpaqueBlack);
}
