/*
 * Produces the settings of one face network, either from built-in defaults or from a YAML file in
 * the model folder. FromFolder starts from the defaults, lets each key present in the file replace
 * one value, and checks the ranges of the merged result last. A problem in the file yields no
 * settings and a reason in `error`, never a half-read set.
 */
#include "ObjectDetector/Imp/FaceModelSettings.h"

#include <filesystem>

namespace {

// An absolute name is used as it stands, so a settings file can point at a model outside the
// folder.
std::string Join(const std::string& folder, const std::string& name) {
  const std::filesystem::path path(name);
  if (path.is_absolute()) return name;
  return (std::filesystem::path(folder) / path).string();
}

}  // namespace

FaceModelSettings FaceModelSettings::BlazeFaceDefaults(const std::string& folder) {
  FaceModelSettings s;
  s.model_file = Join(folder, kDefaultModel);
  // Faces of a seated room shrink to 14-60 px in the working image. The network finds faces of
  // about 14-160 px on its 256-px input: 192-px tiles enlarge them by a third, and an overlap
  // of 64 px holds any face up to that size whole in some tile.
  s.tile_size = 192;
  s.tile_overlap = 64;
  return s;
}

// Width and height have no default here. FromFolder passes 0 for both, and its range check then
// refuses a prior-box file that does not state them.
FaceModelSettings FaceModelSettings::PriorBoxDefaults(const std::string& model_file, int width, int height) {
  FaceModelSettings s;
  s.model_file = model_file;
  s.layout = Layout::kPriorBox;
  s.input_width = width;
  s.input_height = height;
  s.tensor_order = TensorOrder::kNCHW;
  s.rgb = false;
  s.mean = cv::Scalar(0, 0, 0);
  s.scale = 1.0;
  return s;
}

std::optional<FaceModelSettings> FaceModelSettings::FromFolder(const std::string& folder, std::string& error) {
  const std::string file = Join(folder, kSettingsFileName);
  std::error_code ec;
  // A missing file is the normal case and not an error.
  if (!std::filesystem::exists(file, ec)) return BlazeFaceDefaults(folder);
  try {
    cv::FileStorage fs(file, cv::FileStorage::READ);
    if (!fs.isOpened()) {
      error = "cannot read " + file;
      return std::nullopt;
    }
    FaceModelSettings s = BlazeFaceDefaults(folder);
    // The default tiling suits the default model, so a settings file starts without tiles and must
    // ask for them.
    s.tile_size = 0;
    s.tile_overlap = 0;
    const std::string model = static_cast<std::string>(fs["model"]);
    if (model.empty()) {
      error = file + ": no model";
      return std::nullopt;
    }
    s.model_file = Join(folder, model);
    const std::string layout = static_cast<std::string>(fs["layout"]);
    if (layout == "priorbox") {
      // Replaces everything but the model path, so it has to run before the other keys are read;
      // after them it would wipe out their values.
      s = PriorBoxDefaults(s.model_file, 0, 0);
    } else if (layout != "blazeface" && !layout.empty()) {
      error = file + ": unknown layout " + layout;
      return std::nullopt;
    }
    // An absent key leaves the default in place; the same holds for the optional keys below.
    if (!fs["input_width"].empty()) s.input_width = static_cast<int>(fs["input_width"]);
    if (!fs["input_height"].empty()) s.input_height = static_cast<int>(fs["input_height"]);
    const std::string order = static_cast<std::string>(fs["tensor_order"]);
    if (order == "NCHW") s.tensor_order = TensorOrder::kNCHW;
    else if (order == "NHWC") s.tensor_order = TensorOrder::kNHWC;
    else if (!order.empty()) {
      error = file + ": unknown tensor_order " + order;
      return std::nullopt;
    }
    const std::string channels = static_cast<std::string>(fs["channel_order"]);
    if (channels == "RGB") s.rgb = true;
    else if (channels == "BGR") s.rgb = false;
    else if (!channels.empty()) {
      error = file + ": unknown channel_order " + channels;
      return std::nullopt;
    }
    const cv::FileNode mean = fs["mean"];
    if (!mean.empty()) {
      // A single number or a list of another length is refused instead of being padded with zeros.
      if (!mean.isSeq() || mean.size() != 3) {
        error = file + ": mean needs three values";
        return std::nullopt;
      }
      s.mean = cv::Scalar(static_cast<double>(mean[0]), static_cast<double>(mean[1]), static_cast<double>(mean[2]));
    }
    if (!fs["scale"].empty()) s.scale = static_cast<double>(fs["scale"]);
    if (!fs["tile_size"].empty()) s.tile_size = static_cast<int>(fs["tile_size"]);
    if (!fs["tile_overlap"].empty()) s.tile_overlap = static_cast<int>(fs["tile_overlap"]);
    if (!fs["threads"].empty()) s.threads = static_cast<int>(fs["threads"]);
    if (!fs["limit_face_to_overlap"].empty())
      s.limit_face_to_overlap = static_cast<int>(fs["limit_face_to_overlap"]) != 0;
    if (!fs["require_upright_face"].empty())
      s.require_upright_face = static_cast<int>(fs["require_upright_face"]) != 0;
    if (!fs["reuse_unchanged_tiles"].empty()) s.reuse_unchanged_tiles = static_cast<int>(fs["reuse_unchanged_tiles"]) != 0;
    // Tiles under kMinTileSize, or overlapping by more than half, would mean thousands of network
    // passes a frame; inputs beyond kMaxInputSide tensors of gigabytes.
    if (s.input_width <= 0 || s.input_height <= 0 || s.input_width > kMaxInputSide || s.input_height > kMaxInputSide ||
        s.tile_size < 0 || s.tile_overlap < 0 || (s.tile_size > 0 && s.tile_size < kMinTileSize) ||
        (s.tile_size > 0 && 2 * s.tile_overlap > s.tile_size) || s.threads < 1 || s.threads > kMaxThreads) {
      // The overlap test allows exactly half: tile 192 with overlap 96 passes, while overlap 100
      // gives 200 > 192 and is refused. With tile_size 0 the overlap only has to be non-negative.
      error = file + ": sizes out of range";
      return std::nullopt;
    }
    return s;
  } catch (const cv::Exception& e) {
    // OpenCV throws when the file does not parse; that becomes an ordinary error text here.
    error = file + ": " + e.what();
    return std::nullopt;
  }
}
