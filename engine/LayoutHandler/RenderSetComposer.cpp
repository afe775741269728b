/*
 * Turns each source-to-destination pair into one or two pieces, then scales the luma and chroma
 * planes of each piece. DrawRenderSet drives it: it splits pairs at the right edge of the source,
 * lets the scaler's tables grow, and hands the pieces to ScalePiece, which clips both axes with
 * FitSpan before computing any plane address. Drawable tests pairs before the split and pieces
 * after it. The piece list is a member reused between calls, so one composer cannot draw two sets
 * at the same time.
 */
#include "LayoutHandler/RenderSetComposer.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <exception>
#include <string>

#include <opencv2/imgproc.hpp>

#include "LayoutHandler/PixelMath.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

using pixel_math::ClearBit0;
using pixel_math::PlaneSize;

namespace {

// The scaler reads two neighbouring samples of every U,V pair and row pair.
constexpr int kMinSourceSide = 4;
constexpr int kMinDestinationSide = 2;

// Both origins must lie inside their pictures, and the source must be at least one pixel each way.
// The destination size is not tested here; FitSpan cuts or rejects it later.
bool Drawable(const render_set& set, const roi_pair& p) {
  const rect& s = p.src_rect;
  const rect& d = p.dst_rect;
  const int dx = SaturatingInt(d.x), dy = SaturatingInt(d.y), sx = SaturatingInt(s.x), sy = SaturatingInt(s.y);
  return dx >= 0 && dx < set.dst_width && dy >= 0 && dy < set.dst_height && sx >= 0 && sx < set.src_width &&
         sy >= 0 && sy < set.src_height && SaturatingInt(s.width) >= 1 && SaturatingInt(s.height) >= 1;
}

roi_pair Piece(const roi_pair& pair, rect src, rect dst) {
  roi_pair piece;
  piece.src_rect = src;
  piece.dst_rect = dst;
  piece.src_rect.id = -1;
  piece.dst_rect.id = -1;
  piece.scale = pair.scale;
  piece.type = pair.type;
  return piece;
}

// One axis of a piece: the source span [start, start + length) is scaled onto the destination
// span [to, to + size). Parts of the destination outside [0, limit) are cut together with the
// source they would show, then a source too short for the scaler is widened inside its picture.
struct Span {
  float start;
  float length;
  int to;
  int size;
};

// Edits s in place and returns false when the axis leaves nothing to scale. For example, 50 source
// samples onto 100 pixels at 1900 with a limit of 1920 become 10 samples onto 20 pixels, so the
// cut does not change the zoom.
bool FitSpan(Span& s, int source_limit, int destination_limit) {
  if (s.size <= 0 || s.length <= 0.0f) return false;
  const float per_pixel = s.length / static_cast<float>(s.size);
  if (s.to + s.size > destination_limit) {
    s.size = destination_limit - s.to;
    s.length = per_pixel * static_cast<float>(s.size);
  }
  const float source_end = std::min(s.start + s.length, static_cast<float>(source_limit));
  if (SaturatingInt(s.start) + SaturatingInt(s.length) > source_limit) s.length = source_end - static_cast<float>(SaturatingInt(s.start));
  // The widened source moves left or up if it has to: one sample at 1919 of 1920 becomes four from
  // 1916. The destination keeps its size.
  if (SaturatingInt(s.length) < kMinSourceSide) {
    if (source_limit < kMinSourceSide) return false;
    s.start = static_cast<float>(std::min(SaturatingInt(s.start), source_limit - kMinSourceSide));
    s.length = static_cast<float>(kMinSourceSide);
  }
  return s.size >= kMinDestinationSide;
}

}  // namespace

// own_scaler_ is declared before scaler_, so it exists when the reference is bound to it. grow_
// captures this, so the object has to stay at its address.
RenderSetComposer::RenderSetComposer()
    : own_scaler_(std::make_unique<NV12Scaler>()),
      scaler_(*own_scaler_),
      grow_([this](int src_h, int dst_w, int dst_h) { GrowOwnScaler(src_h, dst_w, dst_h); }) {}

RenderSetComposer::RenderSetComposer(NV12Scaler& scaler, GrowScaler grow) : scaler_(scaler), grow_(std::move(grow)) {}

void RenderSetComposer::UpdateScalarBuffer(int src_h, int dst_w, int dst_h) { grow_(src_h, dst_w, dst_h); }

// Each dimension grows on its own: tables for 1080 rows and 1920x1080, asked for 2160 rows and
// 1280x720, become 2160 rows and 1920x1080. Alternating between two sizes therefore stops
// reallocating once both are covered.
void RenderSetComposer::GrowOwnScaler(int src_h, int dst_w, int dst_h) {
  if (src_h <= max_src_h_ && dst_w <= max_dst_w_ && dst_h <= max_dst_h_) return;
  const int rows = std::max(src_h, max_src_h_), width = std::max(dst_w, max_dst_w_);
  const int height = std::max(dst_h, max_dst_h_);
  scaler_.deallocate();
  if (!scaler_.allocate(rows, width, height)) {
    // Zero sizes make the next request with a positive size try the allocation again.
    max_src_h_ = max_dst_w_ = max_dst_h_ = 0;
    return;
  }
  max_src_h_ = rows;
  max_dst_w_ = width;
  max_dst_h_ = height;
}

void RenderSetComposer::SplitCrossingRect(render_set& set) {
  // The pieces go into a separate vector because the other overload reads set.rois while it fills
  // its output.
  std::vector<roi_pair> pieces;
  SplitCrossingRect(set, pieces);
  set.rois = std::move(pieces);
}

void RenderSetComposer::SplitCrossingRect(const render_set& set, std::vector<roi_pair>& pieces) {
  pieces.clear();
  const int SW = set.src_width, DW = set.dst_width;
  for (const roi_pair& p : set.rois) {
    if (!Drawable(set, p)) continue;
    const rect& s = p.src_rect;
    const rect& d = p.dst_rect;
    const int dx = SaturatingInt(d.x);
    // With a source 3840 wide, a rect at x 3600 of width 480 and scale 1 gives 240 columns from
    // 3600 and 240 columns from 0, drawn side by side.
    if (SaturatingInt(s.x + s.width) > SW) {
      const float left_part = static_cast<float>(SW) - s.x;
      int t = SaturatingInt(left_part * p.scale);
      if (static_cast<float>(t) + d.x > static_cast<float>(DW)) t = DW - dx;
      // An even width keeps the second piece on a chroma pair boundary when the pair itself starts
      // on one.
      t = ClearBit0(t);
      pieces.push_back(Piece(p, {s.x, s.y, left_part, s.height, -1},
                             {d.x, d.y, static_cast<float>(t), static_cast<float>(SaturatingInt(d.height)), -1}));
      // The second piece takes what the first left of the destination width, or of the output if
      // the pair runs past its right edge. The result can be zero or less; such a piece is dropped
      // before scaling.
      const int second_width =
          ClearBit0(dx + SaturatingInt(d.width) > DW ? DW - (dx + t) : SaturatingInt(d.width) - t);
      pieces.push_back(Piece(p, {0.0f, s.y, s.width - left_part, s.height, -1},
                             {static_cast<float>(dx + t), d.y, static_cast<float>(second_width),
                              static_cast<float>(SaturatingInt(d.height)), -1}));
    } else {
      pieces.push_back(Piece(p, s,
                             {d.x, d.y, static_cast<float>(SaturatingInt(d.width)), static_cast<float>(SaturatingInt(d.height)),
                              -1}));
    }
  }
}

void RenderSetComposer::DrawRenderSet(const render_set& set, bool show_scale) {
  SplitCrossingRect(set, pieces_);
  if (set.src == nullptr || set.dst == nullptr) return;
  UpdateScalarBuffer(set.src_height, set.dst_width, set.dst_height);
  try {
    for (const roi_pair& piece : pieces_) {
      // Pieces need their own test: a second piece may start exactly at the output's right edge,
      // and one from a source much wider than the picture may still run past the source's end.
      if (!Drawable(set, piece) || SaturatingInt(piece.src_rect.x + piece.src_rect.width) > set.src_width) continue;
      ScalePiece(set, piece);
      if (!show_scale) continue;
      // The matrix is only a header over the destination memory, so the label is written straight
      // into the picture, as black in the luma plane.
      cv::Mat whole(set.dst_height * 3 / 2, set.dst_width, CV_8UC1, set.dst);
      cv::putText(whole, "x" + std::to_string(piece.scale),
                  cv::Point(SaturatingInt(piece.dst_rect.x + 15.0f), SaturatingInt(piece.dst_rect.y + 25.0f)),
                  cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0), 2, cv::LINE_8);
    }
  } catch (const std::exception& e) {
    // An exception ends the loop and goes no further than this warning; pieces drawn before it
    // stay in the destination.
    char text[kLogBufferSize];
    GenerateDebugLogString(text, kLogBufferSize, "[Layout] Composition failed: %s\n", e.what());
    KETREL_LOG(WARNING) << text;
  }
}

void RenderSetComposer::ScalePiece(const render_set& set, const roi_pair& piece) {
  const rect& s = piece.src_rect;
  const rect& d = piece.dst_rect;
  Span x{s.x, s.width, SaturatingInt(d.x), SaturatingInt(d.width)};
  Span y{s.y, s.height, SaturatingInt(d.y), SaturatingInt(d.height)};
  if (!FitSpan(x, set.src_width, set.dst_width) || !FitSpan(y, set.src_height, set.dst_height)) return;

  const int SW = set.src_width, SH = set.src_height, DW = set.dst_width, DH = set.dst_height;
  const int sx = SaturatingInt(x.start), sy = SaturatingInt(y.start), sw = SaturatingInt(x.length), sh = SaturatingInt(y.length);
  // Both planes are addressed from the fitted spans, not from the piece's rects, since FitSpan may
  // have moved the start or cut the size.
  const uint8_t* const src_y = set.src + static_cast<ptrdiff_t>(sy) * SW + sx;
  uint8_t* const dst_y = set.dst + static_cast<ptrdiff_t>(y.to) * DW + x.to;
  scaler_.bilinear_y(src_y, sw, sh, SW, dst_y, x.size, y.size, DW);
  // Chroma pairs start at even bytes; the layout emits even origins, so this only guards odd ones.
  const uint8_t* const src_uv = set.src + PlaneSize(SW, SH) + static_cast<ptrdiff_t>(sy / 2) * SW + ClearBit0(sx);
  // NV12 has one interleaved U,V row for two luma rows, so the row is halved while the byte column
  // is only made even: luma x 101, y 51 maps to byte 100 of chroma row 25.
  uint8_t* const dst_uv = set.dst + PlaneSize(DW, DH) + static_cast<ptrdiff_t>(y.to / 2) * DW + ClearBit0(x.to);
  scaler_.bilinear_uv(src_uv, sw, sh, SW, dst_uv, x.size, y.size, DW);
}
