// Loading of the logo, icons, name-tag backgrounds and lookup texture into the handler's slots.
// A load builds the new image aside and replaces the slot only when every step succeeded, so a
// failed load leaves the previous image and its size in place.

#include <unistd.h>

#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "SaturatingCast.h"
#include "LayoutHandler/LayoutImageCodec.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

// Sizes in pixels at scale 1. The setters multiply them by the edit or output scale in force at
// load time, so a slot holds an image already scaled for its view.
constexpr int2 kVoiceIconBase{80, 80};
constexpr int2 kPinIconBase{80, 80};
constexpr int2 kIgnoreIconBase{80, 80};
constexpr int2 kAnchorPointBase{36, 36};
constexpr int2 kNameTagBase{300, 100};
constexpr int2 kTextCanvasBase{1000, 240};
// Slot sizes follow the scales; an absurd scale (a panorama a few pixels wide) must not make a
// slot of gigabytes.
constexpr int kMaxSlotSide = 8192;

// Both sides must lie in 1..8192. This bounds every later allocation: the largest slot has 8192 *
// 8192 = 67108864 pixels, and its NV12 plane takes half as many bytes again.
bool UsableSize(int2 size) { return size.x > 0 && size.y > 0 && size.x <= kMaxSlotSide && size.y <= kMaxSlotSide; }

// Takes the function name and line from the caller, so an entry names the loader that failed and
// not this helper. The text is streamed as it is, never used as a format.
void LogAs(const char* function, int line, const char* text) {
  LogMessage(__FILE__, function, line, LS_INFO).stream() << text;
}

// The format must hold exactly one %s, which receives the path. Callers build it from a prefix, so
// the prefix itself must not contain a percent sign.
void LogPathAs(const char* function, int line, const char* format, const std::string& path) {
  char buffer[kLogBufferSize];
  GenerateDebugLogString(buffer, kLogBufferSize, format, path.c_str());
  LogAs(function, line, buffer);
}

// Tests existence only: a directory or an unreadable file passes here and is left for the decoder
// to refuse.
bool FileExists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// NV12 keeps one chroma pair for each 2 x 2 block of pixels, so image sides are rounded down to
// even numbers. A side of 1 becomes 0, which UsableSize then refuses.
int Even(float v) { return SaturatingInt(v) & ~1; }
int Even(int v) { return v & ~1; }

// Rounds the width first and derives the height from it, so the proportions of the base hold. For
// a base of 36 x 36 at scale 0.75, 27 is cut to 26 and the result is 26 x 26.
int2 ScaledSquare(int2 base, float scale) {
  const int w = Even(static_cast<float>(base.x) * scale);
  return {w, w * base.y / base.x};
}

// Each side is checked against its own limit, and the limits themselves pass: 1920 x 1080 is
// accepted, while a portrait picture of 1080 x 1920 is refused for its height.
bool ExceedsLimit(const cv::Mat& image) {
  return image.cols > BufferLayoutHandler::kMaxImageWidth || image.rows > BufferLayoutHandler::kMaxImageHeight;
}

// The format must take four integers in this order: image width, image height, maximum width,
// maximum height.
void LogLimit(const char* function, int line, const char* format, const cv::Mat& image) {
  char buffer[kLogBufferSize];
  GenerateDebugLogString(buffer, kLogBufferSize, format, image.cols, image.rows, BufferLayoutHandler::kMaxImageWidth,
                         BufferLayoutHandler::kMaxImageHeight);
  LogAs(function, line, buffer);
}

constexpr const char* kIconLimitFormat =
    "Image size (%d, %d) exceeds limit. Max width is %d and max height is %d.\n";

// One icon image built aside: NV12 and alpha planes of `size`.
struct IconBuild {
  LayoutImage image;
  // Holds the resized picture, still with its alpha channel if it has one, until SplitAll brings
  // it down to three channels for Convert.
  cv::Mat rgb;
};

// The size must have passed UsableSize, because a negative side would turn into a huge unsigned
// count. An 80 x 80 icon takes 6400 alpha bytes and 9600 NV12 bytes: 6400 for luma and 3200 for
// the shared chroma.
bool AllocateIcon(IconBuild& build, int2 size) {
  const size_t pixels = static_cast<size_t>(size.x) * static_cast<size_t>(size.y);
  NewAlignedUCHARArray(build.image.nv12, pixels * 3 / 2);
  NewAlignedUCHARArray(build.image.alpha, pixels);
  build.image.size = size;
  return build.image.nv12 && build.image.alpha;
}

bool ResizeTo(const cv::Mat& rgba, int2 size, cv::Mat& out) {
  // Checked before OpenCV sees the size. Since each loader resizes before it allocates, this is
  // also the check that guards AllocateIcon.
  if (!UsableSize(size)) return false;
  try {
    // OpenCV reports errors by throwing, and its exceptions derive from std::exception. Turning
    // them into false lets a loader give up with its slot untouched.
    cv::resize(rgba, out, cv::Size(size.x, size.y), 0, 0, cv::INTER_LINEAR);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void FillOpaque(IconBuild& build) {
  std::memset(build.image.alpha.get(), 255, static_cast<size_t>(build.image.size.x) * build.image.size.y);
}

// Passes only a pointer, width and height, with no row stride, so the picture must be packed
// three-channel data. SplitAll has to run first.
void Convert(IconBuild& build) {
  Rgb2NV12_useSSE(build.rgb.ptr<uint8_t>(), build.rgb.cols, build.rgb.rows, build.image.nv12.get());
}

// A decoded icon within the size limit; an oversized one is logged under the loader's name.
bool UsableIcon(const cv::Mat& rgba, const char* function, int line) {
  // An undecodable file is not logged here; the setter reports it. An oversized one gets the limit
  // message here and the setter's general message after it.
  if (rgba.empty()) return false;
  if (ExceedsLimit(rgba)) {
    LogLimit(function, line, kIconLimitFormat, rgba);
    return false;
  }
  return true;
}

// Splits the alpha of every build; when any has none, all get opaque alpha.
void SplitAll(IconBuild* builds, int count) {
  bool all = true;
  for (int i = 0; i < count; ++i) {
    // A matrix may have padding between its rows. The clone is packed, which the pointer-based
    // calls that follow rely on.
    if (!builds[i].rgb.isContinuous()) builds[i].rgb = builds[i].rgb.clone();
    // SplitAlpha stands on the left of && so that it runs for every build. With the operands
    // swapped, one failure would skip the split of the builds after it.
    all = SplitAlpha(builds[i].rgb, builds[i].image.alpha.get()) && all;
  }
  // Falling back for all builds together keeps the sizes, or the mirrored pair, of one icon alike.
  // A picture still holding four channels is reduced here, because Convert expects three.
  if (!all)
    for (int i = 0; i < count; ++i) {
      FillOpaque(builds[i]);
      if (builds[i].rgb.channels() == 4) cv::cvtColor(builds[i].rgb, builds[i].rgb, cv::COLOR_RGBA2RGB);
    }
}

}  // namespace

bool BufferLayoutHandler::SetInputIcon(const std::string& path, int2 size, LayoutImage& slot) {
  const cv::Mat rgba = CreateCVMat_RGBA_utf8path(path);
  if (!UsableIcon(rgba, __func__, __LINE__)) return false;
  IconBuild build;
  // The order matters: ResizeTo validates the size before AllocateIcon multiplies its sides.
  if (!ResizeTo(rgba, size, build.rgb) || !AllocateIcon(build, size)) return false;
  SplitAll(&build, 1);
  Convert(build);
  slot = std::move(build.image);
  return true;
}

// Builds two sizes of one icon from a single decode. Both are resized from the full picture, not
// one from the other, and neither slot changes until both builds are complete, so the pair never
// mixes an old and a new icon.
bool BufferLayoutHandler::SetInputIcon(const std::string& path, int2 size1, LayoutImage& slot1, int2 size2,
                                       LayoutImage& slot2) {
  const cv::Mat rgba = CreateCVMat_RGBA_utf8path(path);
  if (!UsableIcon(rgba, __func__, __LINE__)) return false;
  IconBuild builds[2];
  if (!ResizeTo(rgba, size1, builds[0].rgb) || !ResizeTo(rgba, size2, builds[1].rgb)) return false;
  if (!AllocateIcon(builds[0], size1) || !AllocateIcon(builds[1], size2)) return false;
  SplitAll(builds, 2);
  Convert(builds[0]);
  Convert(builds[1]);
  slot1 = std::move(builds[0].image);
  slot2 = std::move(builds[1].image);
  return true;
}

bool BufferLayoutHandler::SetBidirectionalInputIcon(const std::string& path, int2 size, LayoutImage& slot,
                                                    LayoutImage& mirrored) {
  const cv::Mat rgba = CreateCVMat_RGBA_utf8path(path);
  if (!UsableIcon(rgba, __func__, __LINE__)) return false;
  IconBuild builds[2];
  if (!ResizeTo(rgba, size, builds[0].rgb)) return false;
  // Flip code 1 swaps left and right and keeps the size. Flipping before the alpha is split off
  // mirrors the transparency along with the colours.
  cv::flip(builds[0].rgb, builds[1].rgb, 1);
  if (!AllocateIcon(builds[0], size) || !AllocateIcon(builds[1], size)) return false;
  SplitAll(builds, 2);
  Convert(builds[0]);
  Convert(builds[1]);
  slot = std::move(builds[0].image);
  mirrored = std::move(builds[1].image);
  return true;
}

bool BufferLayoutHandler::LoadIconBySetter(const std::string& path, const char* kind, const char* function,
                                           int2 size, LayoutImage& slot) {
  const std::string prefix = std::string("[") + kind + "] ";
  if (!FileExists(path)) {
    LogPathAs(function, __LINE__, (prefix + "File does not exist: %s\n").c_str(), path);
    return false;
  }
  if (!SetInputIcon(path, size, slot)) {
    LogAs(function, __LINE__, (prefix + "Invalid input image.\n").c_str());
    return false;
  }
  LogPathAs(function, __LINE__, (prefix + "File loaded: %s\n").c_str(), path);
  return true;
}

bool BufferLayoutHandler::SetVoiceIndicatorIcon(const std::string& path) {
  // Held through decoding and the swap, so a frame waits for the load and never draws from a
  // half-replaced slot. The scale is read under the same lock.
  std::lock_guard frame_lock(frame_mutex_);
  return LoadIconBySetter(path, "Voice Indicator Icon", __func__,
                          ScaledSquare(kVoiceIconBase, frame_.geometry.edit_scale), images_.voice_indicator);
}

bool BufferLayoutHandler::SetIgnoreIcon(const std::string& path) {
  std::lock_guard frame_lock(frame_mutex_);
  return LoadIconBySetter(path, "Ignore Icon", __func__, ScaledSquare(kIgnoreIconBase, frame_.geometry.edit_scale),
                          images_.ignore);
}

bool BufferLayoutHandler::SetAnchorPointSymbol(const std::string& path) {
  std::lock_guard frame_lock(frame_mutex_);
  return LoadIconBySetter(path, "Anchor Point Symbol", __func__,
                          ScaledSquare(kAnchorPointBase, frame_.geometry.edit_scale), images_.anchor_point);
}

bool BufferLayoutHandler::SetPinIcon(const std::string& path) {
  std::lock_guard frame_lock(frame_mutex_);
  if (!FileExists(path)) {
    LogPathAs(__func__, __LINE__, "[Pin Icon] File does not exist: %s\n", path);
    return false;
  }
  // The pin appears in both views, so it is loaded at two scales. With an output scale of 0.5 and
  // an edit scale of 0.25 the slots become 40 x 40 and 20 x 20.
  if (!SetInputIcon(path, ScaledSquare(kPinIconBase, frame_.geometry.output_scale), images_.display_pin,
                    ScaledSquare(kPinIconBase, frame_.geometry.edit_scale), images_.edit_pin)) {
    LogAs(__func__, __LINE__, "[Pin Icon] Invalid input image.\n");
    return false;
  }
  LogPathAs(__func__, __LINE__, "[Pin Icon] File loaded: %s\n", path);
  return true;
}

bool BufferLayoutHandler::SetBannerDragIcon(const std::string& path, int width, int height, int value) {
  // Only binds a reference; the fields are read further down, once the frame mutex is held.
  const PanoramaGeometry& g = frame_.geometry;
  std::lock_guard frame_lock(frame_mutex_);
  if (!FileExists(path)) {
    LogPathAs(__func__, __LINE__, "[Banner Drag Icon] File does not exist: %s\n", path);
    return false;
  }
  // Besides the fixed range of 20 to 200, the icon must fit the panorama, and its height may not
  // exceed a sixth of the panorama's width: at 960 pixels wide the limit is 160. A width of 0
  // refuses every icon.
  if (width < 20 || width > 200 || height < 20 || height > 200 || width > g.src_w || height > g.src_w / 6 ||
      height > g.src_h) {
    LogAs(__func__, __LINE__, "[Banner Drag Icon] Invalid icon size.\n");
    return false;
  }
  banner_drag_given_size_ = {width, height};
  banner_drag_value_ = value;
  // Each side is scaled and rounded on its own, so the proportions may shift slightly: 100 x 50 at
  // an edit scale of 0.5 gives 50 x 24.
  const int2 size{Even(static_cast<float>(width) * g.edit_scale), Even(static_cast<float>(height) * g.edit_scale)};
  if (!SetBidirectionalInputIcon(path, size, images_.banner_drag, images_.banner_drag_mirrored)) {
    LogAs(__func__, __LINE__, "[Banner Drag Icon] Invalid input image.\n");
    return false;
  }
  LogPathAs(__func__, __LINE__, "[Banner Drag Icon] File loaded: %s\n", path);
  return true;
}

bool BufferLayoutHandler::SetNameTagBackground(const std::string& path, Ketrel_RectType type) {
  std::lock_guard frame_lock(frame_mutex_);
  if (!FileExists(path)) {
    LogPathAs(__func__, __LINE__, "[Tag Background] File does not exist: %s\n", path);
    return false;
  }
  const float e = frame_.geometry.edit_scale, o = frame_.geometry.output_scale;
  const int2 edit_tag{Even(static_cast<float>(kNameTagBase.x) * e), Even(static_cast<float>(kNameTagBase.y) * e)};
  // Display tags are built at twice the output scale. The doubling follows the conversion to a
  // whole number, so at 0.25 a width of 300 gives 75 and then 150, while the edit tag is cut from
  // 75 to 74.
  const int2 display_tag{Even(2 * SaturatingInt(static_cast<float>(kNameTagBase.x) * o)),
                         Even(2 * SaturatingInt(static_cast<float>(kNameTagBase.y) * o))};
  const int2 tall_edit_tag{edit_tag.x, 2 * edit_tag.y};
  const int2 tall_display_tag{display_tag.x, 2 * display_tag.y};
  const int2 edit_canvas{Even(static_cast<float>(kTextCanvasBase.x) * e),
                         Even(static_cast<float>(kTextCanvasBase.y) * e)};
  const int2 display_canvas{Even(2 * SaturatingInt(static_cast<float>(kTextCanvasBase.x) * o)),
                            Even(2 * SaturatingInt(static_cast<float>(kTextCanvasBase.y) * o))};
  // A canvas of another size than the tags now need would be written past; renew it instead.
  auto ensure_canvas = [](LayoutPlane& canvas, int2 size) {
    if (!canvas.empty() && canvas.size.x == size.x && canvas.size.y == size.y) return;
    if (!UsableSize(size)) {
      canvas.reset();
      return;
    }
    NewAlignedUCHARArray(canvas.data, static_cast<size_t>(size.x) * static_cast<size_t>(size.y));
    // The recorded size falls back to zero when the allocation fails, so it never claims memory
    // the canvas does not have.
    canvas.size = canvas.data ? size : int2{};
  };
  // One pair of canvases serves all three rect types, with one byte per pixel: 1000 x 240 at an
  // edit scale of 0.5 takes 500 * 120 = 60000 bytes.
  ensure_canvas(images_.display_text_canvas, display_canvas);
  ensure_canvas(images_.edit_text_canvas, edit_canvas);

  // The type is used directly as an index into an array of three, so any other value must stop
  // here.
  if (type < 0 || type > 2) {
    LogAs(__func__, __LINE__, "[Tag Background] Invalid input image.\n");
    return false;
  }
  auto& slots = images_.name_tag_backgrounds[type];
  SetInputIcon(path, display_tag, slots[kTagDisplay], edit_tag, slots[kTagEdit]);
  if (!SetInputIcon(path, tall_display_tag, slots[kTagTallDisplay], tall_edit_tag, slots[kTagTallEdit])) {
    LogAs(__func__, __LINE__, "[Tag Background] Invalid input image.\n");
    return false;
  }
  LogPathAs(__func__, __LINE__, "[Tag Background] File loaded: %s\n", path);
  return true;
}

// Unlike the icon loaders, this keeps the file's own dimensions and fills no alpha plane. The
// caller must hold the frame mutex.
bool BufferLayoutHandler::LoadRgbImage(const std::string& path, const char* kind, const char* function,
                                       LayoutImage& slot) {
  const std::string prefix = std::string("[") + kind + "] ";
  if (!FileExists(path)) {
    LogPathAs(function, __LINE__, (prefix + "File does not exist: %s\n").c_str(), path);
    return false;
  }
  const cv::Mat rgb = CreateCVMat_RGB_utf8path(path);
  if (rgb.empty()) {
    LogAs(function, __LINE__, (prefix + "Invalid input image.\n").c_str());
    return false;
  }
  if (ExceedsLimit(rgb)) {
    LogLimit(function, __LINE__,
             (prefix + "image size (%d, %d) exceeds limit. Max width is %d and max height is %d.\n").c_str(), rgb);
    return false;
  }
  const int2 size{rgb.cols, rgb.rows};
  LayoutImage built;
  NewAlignedUCHARArray(built.nv12, static_cast<size_t>(size.x) * size.y * 3 / 2);
  if (!built.nv12) return false;
  built.size = size;
  Rgb2NV12_useSSE(rgb.ptr<uint8_t>(), size.x, size.y, built.nv12.get());
  // Moving the whole image replaces planes and size in one step, so the slot's size always
  // describes its data.
  slot = std::move(built);
  LogPathAs(function, __LINE__, (prefix + "File loaded: %s\n").c_str(), path);
  return true;
}

bool BufferLayoutHandler::SetDefaultLogo(const std::string& path) {
  std::lock_guard frame_lock(frame_mutex_);
  return LoadRgbImage(path, "Default Logo", __func__, images_.default_logo);
}

bool BufferLayoutHandler::SetLookupFilterTexture(const std::string& path) {
  std::lock_guard frame_lock(frame_mutex_);
  return LoadRgbImage(path, "Lookup Texture", __func__, images_.lookup_texture);
}
