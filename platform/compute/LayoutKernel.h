#pragma once

#include <array>
#include <span>

#include <opencv2/core.hpp>

#include "LayoutRecords.h"
#include "Nv12ToBgra.h"
#include "PlaneViews.h"
#include "WorkerPool.h"

// The layout pass on the CPU. Per output pixel centre (u + 0.5, v + 0.5): opaque black; the
// last of the 20 destination entries that contains it decides; a flagged edge within
// border_width writes the border colour; a thumbnail entry samples the thumbnail; a projected
// entry maps through its virtual camera (rows outside [upper_y, bottom_y) and points outside
// the picture stay black); a flat entry maps linearly to its source rectangle, which continues
// at column 0 past the right edge (the 360-degree seam) and is held inside the picture
// vertically. Sampling is bilinear.
//
// The source is the NV12 effect picture; only what a region reads is converted to BGRA (see
// nv12::ConvertRow). Built per region: entries are drawn in list order (later ones cover earlier
// ones); a flat region is one bilinear scaling (two at the seam) of whole source pixels, so
// fractional source rectangles are rounded to the nearest pixel, converting only the source rows
// the scaling reads (Nv12BgraResizer); a thumbnail region is one cv::resize; a projected region
// converts the source rectangle its map reads and is a cv::remap through a map kept while its
// entries and the picture sizes stay the same. Tag, filter and lookup inputs have no pixel work
// yet.
class LayoutKernel {
 public:
  explicit LayoutKernel(WorkerPool& pool) : pool_(pool) {}

  // False (output untouched) when the source or output is missing or empty. The thumbnail is
  // R, G, B, A bytes; an empty one leaves thumbnail entries black.
  bool run(const LayoutProperty& layout, std::span<const RoiProperty, kLayoutEntries> srcList,
           std::span<const RoiProperty, kLayoutEntries> dstList, const Nv12View& source,
           const ConstBgraView& thumbnailRgba, const BgraView& output);

  // Maps built so far (a map is rebuilt only when its region changes).
  int mapBuilds() const { return map_builds_; }

  // Where an output pixel centre of a projected entry samples the source, in source pixel
  // units; false when it stays black. The kernel's own form of the region mapping.
  static bool ProjectedSource(const Project& p, const RoiProperty& dst, float srcWidth, float srcHeight,
                              float u, float v, float& sx, float& sy);

 private:
  struct CachedMap {
    bool valid = false;
    RoiProperty dst{};
    float srcWidth = 0.0f;
    float srcHeight = 0.0f;
    cv::Rect area;
    cv::Rect sourceArea;  // the source pixels the map reads
    cv::Mat fixedXY;  // CV_16SC2, relative to sourceArea
    cv::Mat fraction;  // CV_16UC1
    cv::Mat floatX, floatY;
  };

  void drawFlat(const RoiProperty& src, const cv::Rect& area, const Nv12View& source, cv::Mat& out);
  void drawThumbnail(const cv::Rect& area, const cv::Mat& thumbnail, cv::Mat& out);
  void drawProjected(int slot, const RoiProperty& dst, const cv::Rect& area, const Nv12View& source, cv::Mat& out);
  // The source pixels of `area` converted into sourceScratch_.
  cv::Mat convertedArea(const Nv12View& source, const cv::Rect& area);

  WorkerPool& pool_;
  Nv12BgraResizer resizer_;
  cv::Mat sourceScratch_;
  std::array<CachedMap, kLayoutEntries> maps_{};
  std::array<cv::Rect, kLayoutEntries> visibleAreas_{};
  cv::Mat scratch_;
  cv::Mat thumbnailScratch_;
  int map_builds_ = 0;
};
