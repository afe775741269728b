/*
 * Runs a face network on the CPU over NV12 frames and turns its outputs into face boxes. Load has
 * to succeed first: its trial pass shows the output shapes, from which the score and box outputs
 * are picked. Run then either letterboxes the whole frame for the prior-box layout or cuts a
 * scaled working image into overlapping tiles for the anchor-grid layout. Both ways fill
 * input_image_, pass it through the network into outputs_ and leave the final boxes to decoder_.
 * These images and buffers are members reused from call to call, so calls on one object must not
 * overlap.
 */
#include "FaceNetwork.h"
#include "SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include <opencv2/imgproc.hpp>

#include "ObjectDetector/Decoding/BlazeFaceDecoding.h"
#include "ObjectDetector/Decoding/NetworkOutputs.h"
#include "ObjectDetector/Decoding/OutputShapes.h"
#include "ObjectDetector/Decoding/ScoreSoftmax.h"
#include "ObjectDetector/Decoding/Tiling.h"
#include "ObjectDetector/Decoding/WorkingFrame.h"

namespace decoding = ketrel::decoding;

namespace {

int EvenAtLeastTwo(double v) { return std::max(2, static_cast<int>(std::lround(v / 2.0)) * 2); }

// Wraps the caller's memory without a copy. cv::Mat takes only a mutable pointer, hence the cast;
// the result must only be read, and only while the frame's memory lives.
cv::Mat Plane(const std::uint8_t* data, int rows, int cols, int type, std::size_t stride) {
  return cv::Mat(rows, cols, type, const_cast<std::uint8_t*>(data), stride);
}

// NV12 scaled to width x height (both even), then to 8-bit BGR.
void ScaledBgr(const Nv12View& frame, int width, int height, cv::Mat& y, cv::Mat& uv, cv::Mat& bgr) {
  const cv::Mat src_y = Plane(frame.y, frame.height, frame.width, CV_8UC1, frame.yStride);
  const cv::Mat src_uv = Plane(frame.uv, frame.height / 2, frame.width / 2, CV_8UC2, frame.uvStride);
  if (width == frame.width && height == frame.height) {
    cv::cvtColorTwoPlane(src_y, src_uv, bgr, cv::COLOR_YUV2BGR_NV12);
    return;
  }
  // Scaling the planes first keeps the colour conversion to the output's pixels. A U,V pair is one
  // two-channel pixel, so the two are never blended with each other.
  cv::resize(src_y, y, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  cv::resize(src_uv, uv, cv::Size(width / 2, height / 2), 0, 0, cv::INTER_AREA);
  cv::cvtColorTwoPlane(y, uv, bgr, cv::COLOR_YUV2BGR_NV12);
}

}  // namespace

FaceNetwork::FaceNetwork(FaceNetworkSettings settings) : settings_(std::move(settings)) {}

bool FaceNetwork::Load(std::string& error) {
  // Set again only at the very end, so a failed reload leaves Run refusing frames even if an
  // earlier model had worked.
  loaded_ = false;
  const int w = settings_.input_width;
  const int h = settings_.input_height;
  if (w <= 0 || h <= 0) {
    error = "input size " + std::to_string(w) + " x " + std::to_string(h) + " is not usable";
    return false;
  }
  if (settings_.layout == FaceNetworkSettings::Layout::kPriorBox &&
      (w != FaceOutputDecoder::kInputSize || h != FaceOutputDecoder::kInputSize)) {
    error = "the prior-box layout needs a 1920 x 1920 input";
    return false;
  }
  // RunTiles advances by tile size minus overlap; an overlap equal to the tile size would make
  // that step 0.
  if (settings_.layout == FaceNetworkSettings::Layout::kBlazeFace &&
      (settings_.tile_size <= 0 || settings_.tile_overlap < 0 || settings_.tile_overlap >= settings_.tile_size)) {
    error = "tile size and overlap are not usable";
    return false;
  }
  // With the error code a file system failure reads as "not a file" instead of throwing, which
  // matters because this check stands outside the try block.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settings_.model_file, ec)) {
    error = "model not found: " + settings_.model_file;
    return false;
  }
  try {
    net_ = cv::dnn::readNetFromONNX(settings_.model_file);
    net_.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net_.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    output_names_ = net_.getUnconnectedOutLayersNames();
    input_image_ = cv::Mat::zeros(h, w, CV_8UC3);
    // An empty area equals no real placement, so the next LetterboxCentred is sure to clear the
    // image.
    letterbox_area_ = cv::Rect();
    if (settings_.tensor_order == FaceNetworkSettings::TensorOrder::kNCHW) {
      const int sizes[] = {1, 3, h, w};
      blob_.create(4, sizes, CV_32F);
    } else {
      const int sizes[] = {1, h, w, 3};
      blob_.create(4, sizes, CV_32F);
    }
    // OpenCV cannot tell the output shapes before a pass.
    Forward(input_image_);
  } catch (const cv::Exception& e) {
    error = "model " + settings_.model_file + " cannot run: " + e.what();
    return false;
  } catch (const std::exception& e) {
    error = "model " + settings_.model_file + " cannot run: " + e.what();
    return false;
  }
  if (!PickOutputs(error)) return false;
  loaded_ = true;
  return true;
}

// Finds the outputs by shape, not by name or position, and stores their indices for later passes.
// It needs outputs_ from a finished pass.
bool FaceNetwork::PickOutputs(std::string& error) {
  const std::vector<std::vector<int>> shapes = decoding::ReadableShapes(outputs_);
  if (settings_.layout == FaceNetworkSettings::Layout::kPriorBox) {
    prior_count_ = static_cast<int>(decoder_.priors().size() / 4);
    score_output_ = decoding::FindOutputByShape(shapes, prior_count_, 2);
    offset_output_ = decoding::FindOutputByShape(shapes, prior_count_, 4);
    if (score_output_ < 0 || offset_output_ < 0) {
      error = "outputs " + decoding::DescribeShapes(outputs_) + " do not fit the prior-box layout: need (1, " +
              std::to_string(prior_count_) + ", 4) and (1, " + std::to_string(prior_count_) + ", 2)";
      return false;
    }
    switch (settings_.scores) {
      case FaceNetworkSettings::Scores::kAuto:
        // Judged once, on the trial pass over a black picture, and kept until the next Load.
        // Scores that do not look like probability pairs go through softmax in RunPriorBox.
        raw_scores_ = !decoding::ArePairProbabilities(decoding::Values(outputs_[score_output_]));
        break;
      case FaceNetworkSettings::Scores::kProbabilities: raw_scores_ = false; break;
      case FaceNetworkSettings::Scores::kRaw: raw_scores_ = true; break;
    }
    return true;
  }
  // Emptied first, or a reload would add its levels behind those of the previous model.
  anchor_outputs_.clear();
  anchors_.clear();
  for (const decoding::BlazeFaceLevel& level : decoding::kBlazeFaceLevels) {
    const int scores = decoding::FindOutputByShape(shapes, level.count(), 1);
    const int boxes = decoding::FindOutputByShape(shapes, level.count(), decoding::kBlazeFaceValuesPerBox);
    if (scores < 0 || boxes < 0) {
      error = "outputs " + decoding::DescribeShapes(outputs_) +
              " do not fit the anchor-grid layout: need (1, 512, 1), (1, 384, 1), (1, 512, 16) and (1, 384, 16)";
      return false;
    }
    // Both lists grow together, so one index names the same level in each; RunTiles relies on
    // that.
    anchor_outputs_.emplace_back(scores, boxes);
    anchors_.push_back(decoding::BlazeFaceAnchors(level));
  }
  raw_scores_ = true;
  return true;
}

// Writes the normalised pixels straight into blob_ without bounds checks, so the picture must be
// 8-bit BGR of exactly the input size for which Load created the blob.
void FaceNetwork::FillBlob(const cv::Mat& bgr) {
  // A hand loop: OpenCV's blob helper costs several times more on a 1920-px input.
  const int h = bgr.rows;
  const int w = bgr.cols;
  // Only blue and red trade places; green stays in the middle. The means follow the tensor's
  // order, so with rgb set mean[0] is taken from red.
  const int c0 = settings_.rgb ? 2 : 0;
  const int c2 = settings_.rgb ? 0 : 2;
  const float m0 = settings_.mean[0], m1 = settings_.mean[1], m2 = settings_.mean[2];
  const float k = settings_.scale;
  auto* out = reinterpret_cast<float*>(blob_.data);
  const std::size_t plane = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = bgr.ptr<std::uint8_t>(y);
    // For a 128 x 128 input, the pixel at x 3, y 2 has index 2 * 128 + 3 = 259. In planar order
    // its values land at 259, 16643 and 33027, one plane of 16384 apart; in interleaved order they
    // land at 777, 778 and 779.
    if (settings_.tensor_order == FaceNetworkSettings::TensorOrder::kNCHW) {
      float* r0 = out + static_cast<std::size_t>(y) * w;
      float* r1 = r0 + plane;
      float* r2 = r1 + plane;
      for (int x = 0; x < w; ++x, p += 3) {
        r0[x] = (static_cast<float>(p[c0]) - m0) * k;
        r1[x] = (static_cast<float>(p[1]) - m1) * k;
        r2[x] = (static_cast<float>(p[c2]) - m2) * k;
      }
    } else {
      float* r = out + static_cast<std::size_t>(y) * w * 3;
      for (int x = 0; x < w; ++x, p += 3, r += 3) {
        r[0] = (static_cast<float>(p[c0]) - m0) * k;
        r[1] = (static_cast<float>(p[1]) - m1) * k;
        r[2] = (static_cast<float>(p[c2]) - m2) * k;
      }
    }
  }
}

// Results arrive in the order of output_names_, which keeps the indices from PickOutputs valid.
// Each pass replaces outputs_, so decode them before the next one.
void FaceNetwork::Forward(const cv::Mat& bgr_input) {
  FillBlob(bgr_input);
  net_.setInput(blob_);
  net_.forward(outputs_, output_names_);
}

// Fits the longer side to the input and centres the picture between black bars. A 3840 x 2160
// frame in a 1920 x 1920 input gets t = 0.5, becomes 1920 x 1080 and starts at row 420.
void FaceNetwork::LetterboxCentred(const Nv12View& frame) {
  const int side = std::max(frame.width, frame.height);
  const double t = static_cast<double>(input_image_.cols) / side;
  const int w = std::min(input_image_.cols, EvenAtLeastTwo(frame.width * t));
  const int h = std::min(input_image_.rows, EvenAtLeastTwo(frame.height * t));
  const cv::Rect area((input_image_.cols - w) / 2, (input_image_.rows - h) / 2, w, h);
  // The copy below covers the whole area, so the bars need clearing only when the placement
  // changes.
  if (area != letterbox_area_) {
    input_image_.setTo(cv::Scalar::all(0));
    letterbox_area_ = area;
  }
  ScaledBgr(frame, w, h, scaled_y_, scaled_uv_, bgr_);
  bgr_.copyTo(input_image_(area));
}

bool FaceNetwork::RunPriorBox(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces,
                              std::string& error) {
  LetterboxCentred(frame);
  Forward(input_image_);
  const std::vector<std::vector<int>> shapes = decoding::ReadableShapes(outputs_);
  // The stored indices came from the trial pass; if the shapes have moved since, the decoder would
  // read the wrong numbers.
  if (decoding::FindOutputByShape(shapes, prior_count_, 2) != score_output_ ||
      decoding::FindOutputByShape(shapes, prior_count_, 4) != offset_output_) {
    error = "outputs " + decoding::DescribeShapes(outputs_) + " changed shape since the model was loaded";
    return false;
  }
  std::span<const float> scores = decoding::Values(outputs_[score_output_]);
  if (raw_scores_) {
    // The softmax result lives in a member because scores is only a view and must stay valid until
    // Decode returns.
    decoding::SoftmaxPairs(scores, probabilities_);
    scores = probabilities_;
  }
  FaceOutputDecoder::Input input;
  input.offsets = decoding::Values(outputs_[offset_output_]);
  input.scores = scores;
  input.prior_count = prior_count_;
  input.src_width = frame.width;
  input.src_height = frame.height;
  input.srcType = is_360;
  if (!decoder_.Decode(input, faces)) {
    error = "outputs do not match the prior table";
    return false;
  }
  return true;
}

// Leaves in working_ the picture that RunTiles cuts up, scaled from the frame by the working
// divisor.
void FaceNetwork::WorkingImage(const Nv12View& frame, bool is_360) {
  const double d = decoding::WorkingDivisor(frame.width, frame.height, is_360);
  const int w = EvenAtLeastTwo(frame.width / d);
  const int h = EvenAtLeastTwo(frame.height / d);
  ScaledBgr(frame, w, h, scaled_y_, scaled_uv_, bgr_);
  // A 360-degree panorama repeats its first columns at its right end, as the engine's working
  // image does, so a face across the seam is whole once; the engine drops the duplicate.
  const int strip = is_360 ? std::min(w, decoding::kWorkingWidthFlat - decoding::kWorkingWidth360) : 0;
  working_.create(h, w + strip, CV_8UC3);
  bgr_.copyTo(working_(cv::Rect(0, 0, w, h)));
  if (strip > 0) bgr_(cv::Rect(0, 0, strip, h)).copyTo(working_(cv::Rect(w, 0, strip, h)));
}

// Places the tile at the top left, so going back to tile pixels takes one factor and no offset. A
// 640 x 360 tile in a 128 x 128 input has r = max(5, 2.8125) = 5 and fills 128 x 72, with black
// below.
void FaceNetwork::LetterboxTile(const cv::Mat& tile) {
  const double r = std::max(static_cast<double>(tile.cols) / input_image_.cols,
                            static_cast<double>(tile.rows) / input_image_.rows);
  // The lower bound keeps a very thin tile from shrinking to zero pixels, a size that resize
  // rejects.
  const int w = std::clamp(SaturatingInt(tile.cols / r), 1, input_image_.cols);
  const int h = std::clamp(SaturatingInt(tile.rows / r), 1, input_image_.rows);
  // A tile that fills the input overwrites every pixel, so only a smaller one needs the old
  // content cleared.
  if (w < input_image_.cols || h < input_image_.rows) input_image_.setTo(cv::Scalar::all(0));
  cv::resize(tile, tile_scaled_, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  tile_scaled_.copyTo(input_image_(cv::Rect(0, 0, w, h)));
  // The image no longer holds a centred picture, so the remembered placement is dropped.
  letterbox_area_ = cv::Rect();
}

// Candidates from every tile gather in the decoder between BeginTiles and FinishTiles, and faces
// is filled only at the end. Failures in between arrive as exceptions, which Run catches.
bool FaceNetwork::RunTiles(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces) {
  WorkingImage(frame, is_360);
  const int tile = settings_.tile_size;
  const int step = tile - settings_.tile_overlap;
  static constexpr decoding::UprightFace kUpright;
  const decoding::UprightFace* upright = settings_.require_upright_face ? &kUpright : nullptr;
  decoder_.BeginTiles(working_.cols, working_.rows);
  for (const int y : decoding::TileOrigins(working_.rows, tile, step)) {
    for (const int x : decoding::TileOrigins(working_.cols, tile, step)) {
      // Tiles are cut off at the right and bottom edges, so a working image smaller than one tile
      // still gives a valid area.
      const cv::Rect area(x, y, std::min(tile, working_.cols - x), std::min(tile, working_.rows - y));
      LetterboxTile(working_(area));
      Forward(input_image_);
      // Cleared once per tile, not per level, because the levels append to the same list.
      candidates_.clear();
      for (size_t level = 0; level < anchor_outputs_.size(); ++level) {
        decoding::DecodeBlazeFace(decoding::Values(outputs_[anchor_outputs_[level].first]),
                                  decoding::Values(outputs_[anchor_outputs_[level].second]), anchors_[level],
                                  input_image_.cols, input_image_.rows, FaceOutputDecoder::kConfThreshold,
                                  candidates_, upright);
      }
      // The same ratio as in LetterboxTile: at 5 pixels per input pixel, an input x of 10 lies 50
      // pixels into the tile, and area.x then shifts it into the working image.
      const float pixels_per_input = std::max(static_cast<float>(area.width) / static_cast<float>(input_image_.cols),
                                              static_cast<float>(area.height) / static_cast<float>(input_image_.rows));
      decoder_.AddTileCandidates(candidates_, area.x, area.y, area.width, area.height, pixels_per_input,
                                 static_cast<float>(settings_.tile_overlap));
    }
  }
  decoder_.FinishTiles(faces);
  return true;
}

bool FaceNetwork::Run(const Nv12View& frame, bool is_360, std::vector<DetectorRect>& faces, std::string& error) {
  // Cleared before the checks, so a refused frame does not hand back the boxes of the previous
  // one.
  faces.clear();
  if (!loaded_) {
    error = "no face model loaded";
    return false;
  }
  // The planes are later wrapped as raw pointers, so an unusable frame has to be turned away
  // before that.
  if (!frame.isUsable()) {
    error = "frame " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + " is not a usable NV12 frame";
    return false;
  }
  try {
    if (settings_.layout == FaceNetworkSettings::Layout::kPriorBox) return RunPriorBox(frame, is_360, faces, error);
    return RunTiles(frame, is_360, faces);
  } catch (const cv::Exception& e) {
    // The exception may come after some boxes were written, so a partial list is dropped.
    faces.clear();
    error = std::string("face network failed: ") + e.what();
    return false;
  } catch (const std::exception& e) {
    faces.clear();
    error = std::string("face network failed: ") + e.what();
    return false;
  }
}
