/*
 * Turns raw face candidates into rectangles by two separate paths that both end in one
 * suppression. Decode handles a whole answer at once: decode against the priors, scale to source
 * pixels, drop unfit boxes, suppress, then shift into the working frame. The tiled path must run
 * BeginTiles, AddTileCandidates per tile, then FinishTiles. Both paths collect into kept_, so a
 * Decode in the middle of a tiled pass would wipe its boxes.
 */
#include "FaceOutputDecoder.h"
#include "SaturatingCast.h"

#include <algorithm>

#include "ObjectDetector/Decoding/BoxFilter.h"
#include "ObjectDetector/Decoding/PriorBoxDecoding.h"
#include "ObjectDetector/Decoding/Tiling.h"
#include "ObjectDetector/Decoding/WorkingFrame.h"

namespace decoding = ketrel::decoding;

namespace {

// Side of the square the source is letterboxed into, centred, in source pixels.
double SquareSide(double width, double height) { return std::max(width, height); }

}  // namespace

FaceOutputDecoder::FaceOutputDecoder() : priors_(makePriorBoxes(kInputSize, kInputSize)) {}

std::vector<float> FaceOutputDecoder::makePriorBoxes(int height, int width) {
  // The pair is passed on width first, the reverse of this method's own parameter order.
  return decoding::gen_PriorBox(width, height);
}

std::vector<int> FaceOutputDecoder::sortIndicesByScore(std::span<const float> scores) {
  return decoding::argsort(scores);
}

std::vector<FaceOutputDecoder::Bbox> FaceOutputDecoder::nonMaximumSuppression(std::span<const Bbox> candidates) {
  return decoding::nms(candidates, kNmsThreshold);
}

DetectorRect FaceOutputDecoder::ToWorkingFrame(const Bbox& box, double src_width, double src_height, bool srcType) {
  // A 1920 x 1080 source has side 1920, pad_x 0 and pad_y 420, so a box top at 520 lands at 100 /
  // d. Width and height are differences, in which the pad cancels out.
  const auto side = static_cast<float>(SquareSide(src_width, src_height));
  // Empty bands of the centred letterbox: above a landscape frame, beside a portrait one.
  const float pad_x = (side - static_cast<float>(src_width)) * 0.5f;
  const float pad_y = (side - static_cast<float>(src_height)) * 0.5f;
  const double d = decoding::WorkingDivisor(src_width, src_height, srcType);
  DetectorRect r;
  r.x = static_cast<double>(box.x1 - pad_x) / d;
  r.y = static_cast<double>(box.y1 - pad_y) / d;
  r.width = static_cast<double>(box.x2 - box.x1) / d;
  r.height = static_cast<double>(box.y2 - box.y1) / d;
  return r;
}

bool FaceOutputDecoder::Decode(const Input& input, std::vector<DetectorRect>& faces) {
  faces.clear();
  const auto n = static_cast<size_t>(input.prior_count);
  // The count must match the prior table exactly, while the two arrays may be longer than needed.
  // The negated comparisons also turn away a NaN size.
  if (input.prior_count <= 0 || n * 4 != priors_.size() || input.offsets.size() < n * 4 ||
      input.scores.size() < n * 2 || !(input.src_width > 0.0) || !(input.src_height > 0.0)) {
    return false;
  }
  candidates_.clear();
  decoding::DecodePriorBoxes(input.scores, input.offsets, priors_, kInputSize, kInputSize, kConfThreshold,
                             candidates_);
  candidate_scores_.clear();
  for (const Bbox& c : candidates_) candidate_scores_.push_back(c.score);

  // Back to source pixels before clamping, so the area limit is in source pixels.
  const int side = SaturatingInt(SquareSide(input.src_width, input.src_height));
  // For a 3840 x 2160 source s is 2, so a 10 x 10 input box covers 400 source pixels, not 100.
  const float s = static_cast<float>(side) / static_cast<float>(kInputSize);
  kept_.clear();
  // Ascending order fills kept_ from worst to best, which settles which of two equal scores wins
  // in the suppression.
  for (const int i : sortIndicesByScore(candidate_scores_)) {
    const Bbox& c = candidates_[i];
    // The limits are those of the square, not of the frame, because the coordinates still include
    // the bands.
    decoding::KeepClippedBox(c.x1 * s, c.y1 * s, c.x2 * s, c.y2 * s, c.score, side, side, kAreaThreshold, kept_);
  }
  for (const Bbox& box : nonMaximumSuppression(kept_)) {
    faces.push_back(ToWorkingFrame(box, input.src_width, input.src_height, input.srcType));
  }
  return true;
}

void FaceOutputDecoder::BeginTiles(int image_width, int image_height) {
  image_width_ = image_width;
  image_height_ = image_height;
  kept_.clear();
}

void FaceOutputDecoder::AddTileCandidates(std::span<const Bbox> candidates, int tile_x, int tile_y, int tile_width,
                                          int tile_height, float pixels_per_input, float tile_overlap) {
  const decoding::TileArea area{tile_x, tile_y, tile_width, tile_height};
  for (const int i : decoding::argsort(candidates)) {
    const Bbox& c = candidates[i];
    Bbox in_tile = c;
    in_tile.x1 = c.x1 * pixels_per_input;
    in_tile.y1 = c.y1 * pixels_per_input;
    in_tile.x2 = c.x2 * pixels_per_input;
    in_tile.y2 = c.y2 * pixels_per_input;
    // Tested while the box is still relative to its tile. With 0.75 pixels per input, x 100
    // becomes 75 here, and 203 in the image once a tile_x of 128 is added below.
    if (decoding::CutByInnerTileEdge(in_tile, area, image_width_, image_height_, tile_overlap)) continue;
    const auto ox = static_cast<float>(tile_x);
    const auto oy = static_cast<float>(tile_y);
    decoding::KeepClippedBox(in_tile.x1 + ox, in_tile.y1 + oy, in_tile.x2 + ox, in_tile.y2 + oy, c.score,
                             image_width_, image_height_, kAreaThreshold, kept_);
  }
}

void FaceOutputDecoder::FinishTiles(std::vector<DetectorRect>& faces) {
  faces.clear();
  // One suppression over all tiles merges a face that two overlapping tiles both reported. The
  // boxes are already in working-frame pixels, so no pad or divisor applies.
  for (const Bbox& box : nonMaximumSuppression(kept_)) {
    faces.push_back({box.x1, box.y1, static_cast<double>(box.x2 - box.x1), static_cast<double>(box.y2 - box.y1)});
  }
  kept_.clear();
}
