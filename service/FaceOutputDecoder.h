#pragma once

#include <span>
#include <vector>

#include "DetectorRect.h"
#include "ObjectDetector/Decoding/Bbox.h"

// Turns the two outputs of the prior-box face model (per prior: four encoded offsets, two
// class scores given as probabilities) into face rectangles in the engine detector's working
// frame, best face first. Also collects the faces of a tiled pass of the anchor-grid model.
class FaceOutputDecoder {
 public:
  using Bbox = ketrel::decoding::Bbox;

  static constexpr int kInputSize = 1920;
  static constexpr float kConfThreshold = 0.6f;
  static constexpr float kAreaThreshold = 25.0f;
  static constexpr float kNmsThreshold = 0.2f;

  // One model answer and the frame it was computed from.
  struct Input {
    std::span<const float> offsets;  // 4 per prior
    std::span<const float> scores;   // 2 per prior, the second the face score
    int prior_count = 0;
    double src_width = 0.0;
    double src_height = 0.0;
    bool srcType = false;  // 360-degree panorama
  };

  // Builds the prior table of the 1920 x 1920 input once.
  FaceOutputDecoder();

  // Prior table for an input of that size: centre x, centre y, width, height per prior, as
  // fractions of the input; levels of steps 8, 16, 32, then rows, columns and two sizes.
  static std::vector<float> makePriorBoxes(int height, int width);
  // Indices 0..n-1 by ascending score; equal scores keep their index order.
  static std::vector<int> sortIndicesByScore(std::span<const float> scores);
  // Kept boxes, highest score first; of equal scores the later box wins.
  static std::vector<Bbox> nonMaximumSuppression(std::span<const Bbox> candidates);
  // A kept box (source pixels of the letterboxed square) in the working frame.
  static DetectorRect ToWorkingFrame(const Bbox& box, double src_width, double src_height, bool srcType);

  // Decodes one answer into `faces`. False (and no faces) when the arrays do not hold
  // prior_count priors of the table, or the source size is not positive.
  bool Decode(const Input& input, std::vector<DetectorRect>& faces);

  const std::vector<float>& priors() const { return priors_; }

  // --- Tiled anchor-grid pass: the tiles of one working image, then one suppression. ---

  // Starts a pass over an image of that size (working-frame pixels).
  void BeginTiles(int image_width, int image_height);
  // Adds the candidates of one tile (network-input pixels; `pixels_per_input` tile pixels per
  // input pixel), dropping copies cut by an inner tile edge that the neighbour sees whole.
  void AddTileCandidates(std::span<const Bbox> candidates, int tile_x, int tile_y, int tile_width,
                         int tile_height, float pixels_per_input, float tile_overlap);
  // Suppresses the collected faces and gives them, best first, in working-frame pixels.
  void FinishTiles(std::vector<DetectorRect>& faces);

 private:
  std::vector<float> priors_;
  std::vector<Bbox> candidates_;
  std::vector<float> candidate_scores_;
  std::vector<Bbox> kept_;
  int image_width_ = 0;
  int image_height_ = 0;
};
