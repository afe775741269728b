/*
 * Turns a BGR image into face rects by running an ONNX network and decoding its outputs. Init
 * loads the network, builds the anchors and matches the outputs by shape; Do refuses to work until
 * that has succeeded. An image that fits one tile, or any image when tiling is off, takes a single
 * pass through Letterbox, in_blob_prepare, forward and out_blob_proc. A larger one goes to
 * DetectTiled, which repeats the first three steps per tile and suppresses duplicates at the end.
 * The passes share input_image_, blob_, outputs_ and boxes_, so one object serves one detection at
 * a time.
 */
#include "ObjectDetector/Imp/FaceDetector.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <span>

#include <opencv2/imgproc.hpp>

#include "ObjectDetector/Decoding/BlazeFaceDecoding.h"
#include "ObjectDetector/Decoding/BoxFilter.h"
#include "ObjectDetector/Decoding/ChangeWindows.h"
#include "ObjectDetector/Decoding/ModelLocation.h"
#include "ObjectDetector/Decoding/NetworkOutputs.h"
#include "ObjectDetector/Decoding/OutputShapes.h"
#include "ObjectDetector/Decoding/PriorBoxDecoding.h"
#include "ObjectDetector/Decoding/Tiling.h"
#include "ObjectDetector/DetectorLog.h"

namespace decoding = ketrel::decoding;


FaceDetector::FaceDetector() = default;

FaceDetector::FaceDetector(FaceModelSettings settings) : settings_(std::move(settings)), settings_loaded_(true) {}

FaceDetector::~FaceDetector() {
  // The asynchronous pass calls forward() on this object, so it has to end before the members go.
  if (pending_.valid()) pending_.wait();
}

bool FaceDetector::Init(Ketrel_Detect_Model /*model*/, float threshold) {
  // Settings given to the constructor or read by an earlier Init are kept; the folder is read only
  // while there are none.
  if (!settings_loaded_) {
    const std::string folder = decoding::ModelDirectory();
    std::string error;
    std::optional<FaceModelSettings> settings = FaceModelSettings::FromFolder(folder, error);
    if (!settings) {
      DETECTOR_LOG(ERROR, "face model settings unusable: %s", error.c_str());
      return false;
    }
    settings_ = *settings;
    settings_loaded_ = true;
  }
  limits_ = decoding::BoxLimits{};
  limits_.score_threshold = threshold;
  // Faces kept from an earlier detection were found with the earlier threshold.
  kept_faces_.clear();
  // An empty previous image cannot match the next frame's size, so the next tiled detection looks
  // at every tile instead of reusing faces.
  previous_image_.release();
  results_collected_ = false;
  ready_ = LoadNetwork();
  return ready_;
}

// Loads the model and proves it usable with one trial pass. The order matters: the blob must exist
// before in_blob_prepare writes into it, and PickOutputs needs both the anchor counts of
// gen_PriorBox and the outputs of the trial pass.
bool FaceDetector::LoadNetwork() {
  W_ = settings_.input_width;
  H_ = settings_.input_height;
  if (W_ <= 0 || H_ <= 0) {
    DETECTOR_LOG(ERROR, "face model input size %d x %d is not usable", W_, H_);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settings_.model_file, ec)) {
    DETECTOR_LOG(ERROR, "face model not found: %s", settings_.model_file.c_str());
    return false;
  }
  try {
    cv::setNumThreads(settings_.threads);
    net_ = cv::dnn::readNetFromONNX(settings_.model_file);
    // forward() asks for the outputs by these names, so outputs_ keeps this order and the indices
    // PickOutputs stores stay valid for later passes.
    output_names_ = net_.getUnconnectedOutLayersNames();
    input_image_ = cv::Mat::zeros(H_, W_, CV_8UC3);
    // Only the NHWC path writes into a blob allocated beforehand; for NCHW, blobFromImage
    // allocates it.
    if (settings_.tensor_order == FaceModelSettings::TensorOrder::kNHWC) {
      const int sizes[] = {1, H_, W_, 3};
      blob_.create(4, sizes, CV_32F);
    }
    gen_PriorBox();
    // One pass over a blank input yields the output shapes, which OpenCV cannot tell before.
    in_blob_prepare(input_image_);
    forward();
  } catch (const cv::Exception& e) {
    DETECTOR_LOG(ERROR, "face model %s cannot run: %s", settings_.model_file.c_str(), e.what());
    return false;
  }
  if (!PickOutputs(outputs_)) return false;
  DETECTOR_LOG(INFO, "face model loaded: %s, input %d x %d", settings_.model_file.c_str(), W_, H_);
  return true;
}

// Finds each output by its shape, so the order in which a model lists its outputs does not matter.
// A missing shape makes Init fail here rather than letting a later decode index outputs_ with a
// negative number.
bool FaceDetector::PickOutputs(const std::vector<cv::Mat>& outputs) {
  const std::vector<std::vector<int>> shapes = decoding::ReadableShapes(outputs);
  if (settings_.layout == FaceModelSettings::Layout::kPriorBox) {
    score_output_ = decoding::FindOutputByShape(shapes, prior_count_, 2);
    delta_output_ = decoding::FindOutputByShape(shapes, prior_count_, 4);
    if (score_output_ < 0 || delta_output_ < 0) {
      DETECTOR_LOG(ERROR, "face model outputs %s do not fit the prior-box layout: need (1, %d, 2) and (1, %d, 4)",
                   decoding::DescribeShapes(outputs).c_str(), prior_count_, prior_count_);
      return false;
    }
    return true;
  }
  blaze_outputs_.clear();
  for (const decoding::BlazeFaceLevel& level : decoding::kBlazeFaceLevels) {
    const int scores = decoding::FindOutputByShape(shapes, level.count(), 1);
    const int boxes = decoding::FindOutputByShape(shapes, level.count(), decoding::kBlazeFaceValuesPerBox);
    if (scores < 0 || boxes < 0) {
      DETECTOR_LOG(ERROR, "face model outputs %s do not fit the BlazeFace layout: need (1, 512, 1), (1, 384, 1), "
                   "(1, 512, 16) and (1, 384, 16)", decoding::DescribeShapes(outputs).c_str());
      return false;
    }
    // One pair per level, in the order of kBlazeFaceLevels. DecodeOutputs pairs entry i with
    // blaze_anchors_[i], which gen_PriorBox fills in the same order.
    blaze_outputs_.emplace_back(scores, boxes);
  }
  return true;
}

void FaceDetector::gen_PriorBox() {
  if (settings_.layout == FaceModelSettings::Layout::kPriorBox) {
    priors_ = decoding::gen_PriorBox(W_, H_);
    // Four floats describe one prior, so the count is a quarter of the vector's length;
    // PickOutputs looks for outputs with that many rows.
    prior_count_ = static_cast<int>(priors_.size() / 4);
    return;
  }
  blaze_anchors_.clear();
  prior_count_ = 0;
  for (const decoding::BlazeFaceLevel& level : decoding::kBlazeFaceLevels) {
    blaze_anchors_.push_back(decoding::BlazeFaceAnchors(level));
    prior_count_ += level.count();
  }
}

// Scales by the side that fills the input first, which keeps the aspect ratio and leaves any spare
// room black at the right or bottom. A 1920 x 960 image on a 256 x 256 input gives r = 7.5 and a
// 256 x 128 region. A 192 x 192 tile gives r = 0.75 and fills the input. Multiplying an input
// coordinate by r gives the image coordinate, with no offset because the region starts at the
// top-left corner.
float FaceDetector::Letterbox(const cv::Mat& image) {
  const int C = image.cols;
  const int R = image.rows;
  cv::Mat region;
  float r = 1.0f;
  if (C == W_ && R == H_) {
    region = image;
  } else if (static_cast<float>(C) / static_cast<float>(R) >= static_cast<float>(W_) / static_cast<float>(H_)) {
    // An image exactly as wide as the input but lower is copied unscaled, with r still 1.
    if (C == W_) {
      region = image;
    } else {
      r = static_cast<float>(C) / static_cast<float>(W_);
      // A very flat image could truncate to height 0, which resize rejects: 2000 x 1 gives r =
      // 7.8125 and 1 / r = 0.128, raised to 1.
      cv::resize(image, region, cv::Size(W_, std::max(1, static_cast<int>(static_cast<float>(R) / r))), 0, 0,
                 cv::INTER_LINEAR);
    }
  } else {
    r = static_cast<float>(R) / static_cast<float>(H_);
    cv::resize(image, region, cv::Size(std::max(1, static_cast<int>(static_cast<float>(C) / r)), H_), 0, 0,
               cv::INTER_LINEAR);
  }
  // Always copied into the detector's own buffer: keeping a view of the caller's image would
  // let a later call write into a frame the detector no longer holds.
  if (region.cols < W_ || region.rows < H_) input_image_.setTo(cv::Scalar::all(0));
  region.copyTo(input_image_(cv::Rect(0, 0, region.cols, region.rows)));
  return r;
}

// Converts the image to the float tensor the network takes and sets it as input. The image must
// already have the input size, because no path here resizes and the NHWC path lays a header of the
// image's size over the blob.
void FaceDetector::in_blob_prepare(const cv::Mat& image) {
  // Cleared before the pass, so a forward() that throws leaves boxes() empty instead of showing
  // the previous image's faces.
  boxes_.clear();
  results_collected_ = false;
  if (settings_.tensor_order == FaceModelSettings::TensorOrder::kNCHW) {
    // An empty size keeps the image's own size. The function subtracts the mean before it applies
    // the scale, as the other branch does by hand.
    cv::dnn::blobFromImage(image, blob_, settings_.scale, cv::Size(), settings_.mean, settings_.rgb, false, CV_32F);
  } else {
    cv::Mat ordered = image;
    if (settings_.rgb) {
      // Channels are swapped before the mean is subtracted, since the mean is given in the
      // network's channel order.
      cv::cvtColor(image, channel_image_, cv::COLOR_BGR2RGB);
      ordered = channel_image_;
    }
    ordered.convertTo(float_image_, CV_32F);
    cv::subtract(float_image_, settings_.mean, float_image_);
    // This header owns no memory: it shows the blob's 1 x H x W x 3 floats as a three-channel
    // image, so the multiply below writes straight into the blob. With the default mean and scale
    // of 127.5 and 1 / 127.5, level 0 becomes -1 and level 255 becomes 1.
    cv::Mat hwc(image.rows, image.cols, CV_32FC3, blob_.data);
    cv::multiply(float_image_, cv::Scalar::all(settings_.scale), hwc);
  }
  net_.setInput(blob_);
}

void FaceDetector::forward() { net_.forward(outputs_, output_names_); }

void FaceDetector::DecodeOutputs(std::vector<Bbox>& candidates) const {
  using decoding::Values;
  if (settings_.layout == FaceModelSettings::Layout::kPriorBox) {
    decoding::DecodePriorBoxes(Values(outputs_[score_output_]), Values(outputs_[delta_output_]), priors_, W_, H_,
                               limits_.score_threshold, candidates);
    return;
  }
  static constexpr decoding::UprightFace kUpright;
  // A null pointer turns the key-point test off.
  const decoding::UprightFace* upright = settings_.require_upright_face ? &kUpright : nullptr;
  for (size_t level = 0; level < blaze_outputs_.size(); ++level) {
    decoding::DecodeBlazeFace(Values(outputs_[blaze_outputs_[level].first]),
                              Values(outputs_[blaze_outputs_[level].second]), blaze_anchors_[level], W_, H_,
                              limits_.score_threshold, candidates, upright);
  }
}

// The flag goes up only after decoding, so async_infer takes a pass as collected only once boxes_
// holds its faces.
void FaceDetector::out_blob_proc() {
  det_postProc();
  results_collected_ = true;
}

// Boxes are clipped and added in the order argsort gives, so nms receives them in that order.
// Coordinates stay in input pixels; Do scales them to the image afterwards.
void FaceDetector::det_postProc() {
  candidates_.clear();
  DecodeOutputs(candidates_);
  argsort();
  boxes_.clear();
  for (const int i : order_) {
    const Bbox& c = candidates_[i];
    decoding::KeepClippedBox(c.x1, c.y1, c.x2, c.y2, c.score, W_, H_, limits_.min_area, boxes_);
  }
  nms();
}

// Sorts indices instead of moving the candidates. scores_ follows order_, so scores_[k] belongs to
// candidates_[order_[k]].
void FaceDetector::argsort() {
  order_ = decoding::argsort(candidates_);
  scores_.clear();
  for (const int i : order_) scores_.push_back(candidates_[i].score);
}

void FaceDetector::nms() { boxes_ = decoding::nms(boxes_, limits_.overlap_limit); }

float FaceDetector::clip(float v, float lo, float hi) { return decoding::clip(v, lo, hi); }

// Does not letterbox: the caller passes an input-sized image and gets boxes in input pixels. An
// OpenCV failure is only logged, and before a successful Init the call does nothing.
void FaceDetector::inference(const cv::Mat& image) {
  if (!ready_) return;
  try {
    in_blob_prepare(image);
    forward();
    out_blob_proc();
  } catch (const cv::Exception& e) {
    DETECTOR_LOG(ERROR, "face network failed: %s", e.what());
  }
}

// Meant to be called repeatedly. One call starts a pass, later calls return at once while it runs,
// and the first call after it ends decodes the result. That collecting call starts nothing, even
// with start set; the next one can. Until the pass is collected, no other method that runs the
// network may be called, because the worker uses net_ and writes outputs_.
void FaceDetector::async_infer(const cv::Mat& image, bool start) {
  if (!ready_) return;
  try {
    // A zero wait only asks whether the pass has ended and never blocks.
    const bool finished =
        pending_.valid() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (finished && !results_collected_) {
      // get() rethrows what forward() threw on the other thread, so the catch below logs it, and
      // it leaves pending_ invalid, which lets the next call start again.
      pending_.get();
      out_blob_proc();
      return;
    }
    // An idle detector (nothing started yet) may start too.
    if ((results_collected_ || finished || !pending_.valid()) && start) {
      if (pending_.valid()) pending_.get();
      in_blob_prepare(image);
      // Only the network runs on the other thread; preparing the input has already happened on the
      // caller's, so the image need not outlive this call.
      pending_ = std::async(std::launch::async, [this] { forward(); });
    }
  } catch (const cv::Exception& e) {
    DETECTOR_LOG(ERROR, "face network failed: %s", e.what());
  }
}

// Returns faces in image pixels, joining those found in this call's tiles with those kept from
// unchanged parts of the picture.
bool FaceDetector::DetectTiled(const cv::Mat& image, std::vector<Bbox>& faces) {
  const int tile = settings_.tile_size;
  // The defaults of 192 and 64 give a step of 128. FromFolder limits the overlap to half a tile,
  // so its settings never bring the step below half a tile.
  const int step = tile - settings_.tile_overlap;
  const float overlap = static_cast<float>(settings_.tile_overlap);
  const std::vector<int> rows = decoding::TileOrigins(image.rows, tile, step);
  const std::vector<int> columns = decoding::TileOrigins(image.cols, tile, step);
  // Faces whose pixels did not change since the last detection are kept: the network would only
  // find them again. Where the picture changed, the network looks again through the fewest
  // windows that hold whole every face that could touch a change (placed over the changes, or
  // the fixed tiles they touch when those are fewer). Every kRefreshEvery-th detection looks at
  // every tile afresh.
  const bool may_reuse = settings_.reuse_unchanged_tiles && previous_image_.size() == image.size() &&
                         previous_image_.type() == image.type() && detections_since_refresh_ + 1 < kRefreshEvery;
  // A full look sets the count to 0 and 29 reusing detections raise it to 29; then 29 + 1 is no
  // longer below 30 and the next one looks at everything. A change of image size or type also
  // restarts it.
  detections_since_refresh_ = may_reuse ? detections_since_refresh_ + 1 : 0;
  std::vector<decoding::TileArea> areas;
  std::vector<Bbox> found;
  if (may_reuse) {
    decoding::ChangedBlocks(image, previous_image_, kChangeBlock, kUnchangedBlockLevel, changed_blocks_);
    areas = decoding::TilesOverChange(changed_blocks_, kChangeBlock, rows, columns, tile);
    last_tiles_touched_ = static_cast<int>(areas.size());
    // The windows hold whole only the faces no larger than the overlap, which the rest drops.
    if (settings_.limit_face_to_overlap && image.cols >= tile && image.rows >= tile) {
      std::vector<decoding::TileArea> windows = decoding::WindowsOverChange(
          changed_blocks_, kChangeBlock, image.cols, image.rows, tile, settings_.tile_overlap);
      // Windows replace the fixed tiles only when they save passes; on a tie the tiles stay.
      if (windows.size() < areas.size()) areas = std::move(windows);
    }
    for (const Bbox& b : kept_faces_)
      if (!decoding::TouchesChange(b, changed_blocks_, kChangeBlock)) found.push_back(b);
  } else {
    for (const int y : rows)
      for (const int x : columns)
        areas.push_back({x, y, std::min(tile, image.cols - x), std::min(tile, image.rows - y)});
    last_tiles_touched_ = static_cast<int>(areas.size());
  }
  last_forwards_ = 0;
  for (const decoding::TileArea& tile_area : areas) {
    const cv::Rect area(tile_area.x, tile_area.y, tile_area.width, tile_area.height);
    // A view into the caller's image, not a copy; countNonZero takes a single channel, hence the
    // reshape.
    const cv::Mat part = image(area);
    // The frame's rows below its working height are never written: nothing to find there.
    if (cv::countNonZero(part.reshape(1)) == 0) continue;
    const float r = Letterbox(part);
    in_blob_prepare(input_image_);
    forward();
    ++last_forwards_;
    candidates_.clear();
    DecodeOutputs(candidates_);
    for (const Bbox& b : decoding::KeepCandidates(candidates_, W_, H_, limits_.min_area)) {
      // Clipped in input pixels first, so the edge test runs at the input scale; faces
      // larger than the overlap are left to the suppression.
      if (decoding::CutByInnerTileEdge(b, tile_area, image.cols, image.rows, overlap, r)) continue;
      // The overlap is the largest face the tiling holds whole, and the tiles are sized for
      // the faces of a room (14-60 px); a box beyond it fills most of its tile, where the
      // network answers blurred walls and round shapes, not faces.
      if (settings_.limit_face_to_overlap && std::max(b.x2 - b.x1, b.y2 - b.y1) * r > overlap) continue;
      // From input pixels to image pixels: in a tile starting at x = 128 with r = 0.75, an x1 of
      // 40 becomes 40 * 0.75 + 128 = 158.
      Bbox mapped = b;
      mapped.x1 = b.x1 * r + static_cast<float>(area.x);
      mapped.y1 = b.y1 * r + static_cast<float>(area.y);
      mapped.x2 = b.x2 * r + static_cast<float>(area.x);
      mapped.y2 = b.y2 * r + static_cast<float>(area.y);
      // Recomputed because the copied area was still in input pixels.
      mapped.area = (mapped.x2 - mapped.x1) * (mapped.y2 - mapped.y1);
      found.push_back(mapped);
    }
  }
  if (!settings_.reuse_unchanged_tiles) {
    previous_image_.release();
  } else if (!may_reuse) {
    // Every tile was looked at, so the whole image becomes the reference for later comparisons.
    image.copyTo(previous_image_);
  } else {
    // Only the blocks looked at again (every changed one lies in a window) take their new
    // pixels; the others keep theirs, so a change too slow for one detection still adds up.
    for (int by = 0; by < changed_blocks_.rows; ++by)
      for (int bx = 0; bx < changed_blocks_.cols; ++bx)
        if (changed_blocks_.at<uchar>(by, bx) != 0) {
          // A block that reaches past the image edge is cut to it: in an image 1000 px high, block
          // row 62 starts at 992 and keeps 8 rows.
          const cv::Rect block = cv::Rect(bx * kChangeBlock, by * kChangeBlock, kChangeBlock, kChangeBlock) &
                                 cv::Rect(0, 0, image.cols, image.rows);
          image(block).copyTo(previous_image_(block));
        }
  }
  // Suppression runs once over all tiles, since a face in an overlap can be found by two of them.
  // Do passes boxes_ itself as `faces`, and in_blob_prepare clears that vector for each tile, so
  // the result may be assigned only after the last pass.
  faces = decoding::nms(found, limits_.overlap_limit);
  // Like previous_image_, this changes only after every pass has run, so a network failure leaves
  // the old faces and the old pixels matching each other.
  kept_faces_ = faces;
  return true;
}

bool FaceDetector::Do(std::vector<rect>& out, cv::Mat image, bool /*is_360*/) {
  out.clear();
  if (!ready_ || image.empty() || image.type() != CV_8UC3) {
    DETECTOR_LOG(ERROR, "FaceDetector::Do() needs a loaded model and an 8-bit BGR image");
    return false;
  }
  DETECTOR_LOG(VERBOSE, "FaceDetector::Do() input size: %d, %d", image.cols, image.rows);
  try {
    // Stays 1 for tiled detection, whose boxes are already in image pixels; the single pass
    // replaces it with the letterbox ratio.
    float r = 1.0f;
    if (settings_.tile_size > 0 && (image.cols > settings_.tile_size || image.rows > settings_.tile_size)) {
      DetectTiled(image, boxes_);
      // Tiled detection does not go through out_blob_proc, which otherwise sets this flag.
      results_collected_ = true;
    } else {
      r = Letterbox(image);
      in_blob_prepare(input_image_);
      forward();
      out_blob_proc();
    }
    for (const Bbox& b : boxes_) {
      rect face;
      face.x = b.x1 * r;
      face.y = b.y1 * r;
      face.width = (b.x2 - b.x1) * r;
      face.height = (b.y2 - b.y1) * r;
      face.id = -1;
      out.push_back(face);
      DETECTOR_LOG(VERBOSE, "bbox %f, %f, %f, %f", face.x, face.y, face.width, face.height);
    }
  } catch (const cv::Exception& e) {
    DETECTOR_LOG(ERROR, "face network failed: %s", e.what());
    // A failed call hands back no partial list; the false result tells it apart from an image
    // without faces.
    out.clear();
    return false;
  }
  DETECTOR_LOG(VERBOSE, "output size: %d\n", static_cast<int>(out.size()));
  return true;
}

// This back-end finds its own faces, so rects handed in are ignored.
void FaceDetector::SetDetectRects(std::vector<rect>& /*rects*/) {}
