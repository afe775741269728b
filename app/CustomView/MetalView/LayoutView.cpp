/*
 * Composes the effect picture and the list of region pairs into one BGRA picture. Both refresh and
 * drawLayout lead to draw, which picks a target buffer, turns the pairs into two fixed-length
 * lists and runs the kernel over them. In navigator mode the result is also handed to the manager
 * as the outgoing frame; in control mode it stays here as the preview. The manager's isBusy flag
 * links draw with texture_to_pixelBuffer, which copies the last picture out.
 */
#include "LayoutView.h"

#include <cmath>
#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr float kBorderWidth = 3.0f;

// Pairs of these types get a projection in navigator mode; see appendRoiPair.
bool IsProjectedType(std::int64_t type) { return type == 11 || type == 12; }

// The error_code overload reports a bad path without throwing. Reading unchanged keeps the file's
// channel count and alpha, which image_to_texture then sorts out.
cv::Mat LoadImage(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  return cv::imread(path.string(), cv::IMREAD_UNCHANGED);
}

}  // namespace

LayoutView::LayoutView(MetalManager& manager, WorkerPool& queue, std::filesystem::path resourceDir, RenderLog& log)
    : manager_(manager), log_(log), resource_dir_(std::move(resourceDir)), kernel_(queue) {
  setup();
}

// Withdraws the published frame only if the manager still holds this view's own picture, so a
// frame set by someone else stays.
LayoutView::~LayoutView() {
  if (const auto mine = published_.lock(); mine && mine == manager_.vxdPixelBuffer) manager_.vxdPixelBuffer = nullptr;
}

// The empty() tests keep textures that already exist, so calling this again does not convert them
// a second time.
void LayoutView::setup() {
  lookup = LoadImage(resource_dir_ / "lookup.png");
  if (lookup_texture_in.empty() && !lookup.empty())
    lookup_texture_in = image_to_texture(lookup, {static_cast<double>(lookup.cols), static_cast<double>(lookup.rows)});
  thumbnail = LoadImage(resource_dir_ / "img_thumbnail_default.png");
  if (thumbnail_texture_in.empty() && !thumbnail.empty())
    thumbnail_texture_in =
        image_to_texture(thumbnail, {static_cast<double>(thumbnail.cols), static_cast<double>(thumbnail.rows)});
}

// Gives a new RGBA image with premultiplied alpha and leaves the input untouched. Empty input,
// samples other than 8 bit, other channel counts and unusable sizes give an empty result, which
// callers can test with empty().
cv::Mat LayoutView::image_to_texture(const cv::Mat& image, SizeF size) {
  if (image.empty() || image.depth() != CV_8U) return {};
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return {};
  const long w = std::lround(size.width);
  const long h = std::lround(size.height);
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return {};
  cv::Mat rgba;
  switch (image.channels()) {
    case 1:
      cv::cvtColor(image, rgba, cv::COLOR_GRAY2RGBA);
      break;
    case 3:
      cv::cvtColor(image, rgba, cv::COLOR_BGR2RGBA);
      break;
    case 4:
      cv::cvtColor(image, rgba, cv::COLOR_BGRA2RGBA);
      break;
    default:
      return {};
  }
  if (rgba.cols != w || rgba.rows != h)
    cv::resize(rgba, rgba, cv::Size(static_cast<int>(w), static_cast<int>(h)), 0, 0, cv::INTER_AREA);
  for (int y = 0; y < rgba.rows; ++y) {
    auto* px = rgba.ptr<cv::Vec4b>(y);
    for (int x = 0; x < rgba.cols; ++x) {
      const int a = px[x][3];
      if (a == 255) continue;
      // Adding 127 rounds to the nearest value: 200 at alpha 128 becomes 25727 / 255 = 100. Opaque
      // pixels would come out unchanged, so they are skipped above.
      for (int c = 0; c < 3; ++c) px[x][c] = static_cast<uchar>((px[x][c] * a + 127) / 255);
    }
  }
  return rgba;
}

SizeF LayoutView::drawableSize() const {
  return mode == LayoutMode::navigator ? manager_.navigatorSize : manager_.controlSize;
}

// The entry for a new frame: it records the source size that draw and appendRoiPair use.
// drawLayout redraws with the size recorded here, so a source of another size has to come through
// refresh first.
void LayoutView::refresh() {
  const std::shared_ptr<const PixelBuffer> source = manager_.effectTexture();
  if (!source) return;
  src_width = source->width();
  src_height = source->height();
  if (mode == LayoutMode::control) {
    // Fits the preview height to the source's shape at width 1280 and makes it even: 1920 x 1080
    // gives 720, while 1024 x 577 gives 721.25, cut to 721 and raised to 722. This must precede
    // draw, which reads controlSize.
    int h = static_cast<int>(static_cast<float>(src_height) / static_cast<float>(src_width) * 1280.0f);
    if (h % 2 != 0) h += 1;
    manager_.controlSize.height = h;
  }
  draw(*source);
}

void LayoutView::drawLayout() {
  const std::shared_ptr<const PixelBuffer> source = manager_.effectTexture();
  if (!source) return;
  draw(*source);
}

void LayoutView::draw(const PixelBuffer& source) {
  const SizeF size = drawableSize();
  // Fractions are cut off, and a size that is not finite becomes 0, so the test below refuses it.
  const double w = std::isfinite(size.width) ? std::trunc(size.width) : 0.0;
  const double h = std::isfinite(size.height) ? std::trunc(size.height) : 0.0;
  if (w < 1.0 || h < 1.0 || w > 16384.0 || h > 16384.0) {
    log_.warning("LayoutView draw: return due to currentDrawable");
    return;
  }
  if (roiPairList.empty() || thumbnail_texture_in.empty() || source.format() != PixelFormat::NV12FullRange) {
    // Nothing is drawn; the drawable only takes the size it would have.
    if (!drawable_ || drawable_->width() != static_cast<int>(w) || drawable_->height() != static_cast<int>(h))
      drawable_ = nextDrawable(static_cast<int>(w), static_cast<int>(h));
    if (!drawable_) log_.warning("LayoutView draw: return due to currentDrawable");
    return;
  }
  // Held in a local first, so a failed allocation leaves the previous picture in drawable_.
  const std::shared_ptr<PixelBuffer> target = nextDrawable(static_cast<int>(w), static_cast<int>(h));
  if (!target) {
    log_.warning("LayoutView draw: return due to currentDrawable");
    return;
  }
  drawable_ = target;

  LayoutProperty layout{};
  layout.src_width = static_cast<float>(src_width);
  layout.src_height = static_cast<float>(src_height);
  layout.dst_width = static_cast<float>(drawable_->width());
  layout.dst_height = static_cast<float>(drawable_->height());
  layout.thumbnail_width = static_cast<float>(thumbnail_texture_in.cols);
  layout.thumbnail_height = static_cast<float>(thumbnail_texture_in.rows);
  layout.border_width = kBorderWidth;
  layout.border_rgb = {static_cast<float>(speakColorR) / 255.0f, static_cast<float>(speakColorG) / 255.0f,
                       static_cast<float>(speakColorB) / 255.0f, 0.0f};
  layout.activate_filter = activate_filter;
  // Must run before the kernel call: the spans below claim kLayoutEntries elements in both lists,
  // whatever the number of pairs.
  updateRoiList();

  const Nv12View sourceView = Nv12ViewOf(source);
  const ConstBgraView thumbnailView{thumbnail_texture_in.data, thumbnail_texture_in.step[0], thumbnail_texture_in.cols,
                                    thumbnail_texture_in.rows};
  const BgraView out{drawable_->mutablePlane(0).data(), drawable_->stride(), drawable_->width(), drawable_->height()};
  kernel_.run(layout, std::span<const RoiProperty, kLayoutEntries>(srcList.data(), kLayoutEntries),
              std::span<const RoiProperty, kLayoutEntries>(dstList.data(), kLayoutEntries), sourceView, thumbnailView,
              out);
  // Set before the picture is handed to the manager, so the relay finds the frame's number already
  // in it.
  drawable_->setSequence(source.sequence());

  if (mode == LayoutMode::navigator) {
    // The picture itself is the frame for the relay: no read-back copy. A read-back under way
    // refuses it, as a read-back would.
    if (manager_.isBusy) {
      log_.system("#### MetalManager isBusy");
      manager_.vxdPixelBuffer = nullptr;
    } else {
      manager_.vxdPixelBuffer = drawable_;
      published_ = drawable_;
    }
    // Cleared after either branch. texture_to_pixelBuffer sets the flag and does not clear it
    // itself, so the navigator draw after a read-back withdraws the frame and the one after that
    // publishes again.
    manager_.isBusy = false;
  }
}

std::shared_ptr<PixelBuffer> LayoutView::nextDrawable(int width, int height) {
  // The output picture goes to the relay as it is and may be read by a camera long after: each
  // one is a new shared-memory buffer. The preview's drawable is reused while it may be written.
  if (mode == LayoutMode::navigator) {
    if (!output_buffers_ || output_buffers_->width() != width || output_buffers_->height() != height)
      output_buffers_ = std::make_unique<FreshBufferSource>(PixelFormat::BGRA, width, height);
    return output_buffers_->take();
  }
  // The memfd test keeps the preview from drawing over a shared-memory picture left from navigator
  // mode, which a reader may still hold.
  if (drawable_ && drawable_->width() == width && drawable_->height() == height && !drawable_->isReadOnly() &&
      drawable_->memfd() < 0)
    return drawable_;
  return PixelBuffer::Create(PixelFormat::BGRA, width, height);
}

// Both lists get exactly kLayoutEntries items, and index i means the same pair in both. A bordered
// pair skipped in control mode leaves a blank in its slot rather than shifting the later ones;
// pairs past the limit are dropped.
void LayoutView::updateRoiList() {
  srcList.clear();
  dstList.clear();
  srcList.reserve(kLayoutEntries);
  dstList.reserve(kLayoutEntries);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kLayoutEntries); ++i) {
    if (i < roiPairList.size() && (mode == LayoutMode::navigator || !roiPairList[i].has_border())) {
      appendRoiPair(roiPairList[i]);
    } else {
      srcList.push_back(RoiProperty::Blank());
      dstList.push_back(RoiProperty::Blank());
    }
  }
}

void LayoutView::appendRoiPair(const KetrelRoiPair& pair) {
  const DictRect& s = pair.src_rect().rect();
  RoiProperty src = RoiProperty::Blank();
  src.x = static_cast<float>(s.x);
  src.y = static_cast<float>(s.y);
  src.width = static_cast<float>(s.width);
  src.height = static_cast<float>(s.height);
  src.isThumbnail = pair.isThumbnail();
  srcList.push_back(src);

  const DictRect& d = pair.dst_rect().rect();
  RoiProperty dst = RoiProperty::Blank();
  dst.x = static_cast<float>(d.x);
  dst.y = static_cast<float>(d.y);
  dst.width = static_cast<float>(d.width);
  dst.height = static_cast<float>(d.height);
  dst.isThumbnail = pair.isThumbnail();
  const auto& edges = pair.edge_config();
  // The order is top, bottom, left, right, and missing entries count as off: {1, 0, 1} switches on
  // top and left.
  auto edge = [&](std::size_t i) { return i < edges.size() && edges[i] != 0; };
  dst.edge_top = edge(0);
  dst.edge_bottom = edge(1);
  dst.edge_left = edge(2);
  dst.edge_right = edge(3);
  dst.has_tag = pair.has_nametag();
  if (mode == LayoutMode::navigator && IsProjectedType(pair.type())) {
    // Works on a copy, so the shared projectionState keeps its own sizes. computeProject reads
    // both rectangles, which is why they are filled in before this.
    ProjectionContext context = projectionState;
    context.srcWidth = src_width;
    context.srcHeight = src_height;
    const SizeF size = drawableSize();
    context.drawableWidth = static_cast<float>(size.width);
    context.drawableHeight = static_cast<float>(size.height);
    dst.project = computeProject(dst, src, context);
  }
  // In control mode the entry keeps the effect that Blank() gave it, so the preview does not take
  // the manager's effect.
  if (mode == LayoutMode::navigator)
    dst.effect = {manager_.effect.value, static_cast<float>(static_cast<int>(manager_.effect.mode)), manager_.enableEffect};
  dstList.push_back(dst);
}

// Copies the last picture into a buffer from the caller's pool, or from an own shared-memory pool
// remade when the size changes. A null result means there is no picture yet, a read-back is
// already marked, the pool's format or size differs, or it has no buffer to give.
std::shared_ptr<PixelBuffer> LayoutView::texture_to_pixelBuffer(PixelBufferPool* pool) {
  if (!drawable_) {
    log_.warning("LayoutView draw: return due to currentDrawable");
    return nullptr;
  }
  if (manager_.isBusy) {
    log_.system("#### MetalManager isBusy");
    return nullptr;
  }
  manager_.isBusy = true;
  const int w = drawable_->width();
  const int h = drawable_->height();
  if (pool == nullptr) {
    if (!readback_pool_ || readback_pool_->width() != w || readback_pool_->height() != h)
      readback_pool_ = std::make_unique<PixelBufferPool>(PixelFormat::BGRA, w, h, PixelBacking::Memfd);
    pool = readback_pool_.get();
  }
  if (pool->format() != PixelFormat::BGRA || pool->width() != w || pool->height() != h) return nullptr;
  std::shared_ptr<PixelBuffer> buffer = pool->Obtain();
  if (!buffer) return nullptr;
  const auto from = drawable_->plane(0);
  const auto to = buffer->mutablePlane(0);
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // Copies row by row because the two buffers may pad their rows differently; only the w * 4 bytes
  // of pixels are moved, 5120 for a width of 1280.
  for (int y = 0; y < h; ++y)
    std::memcpy(to.data() + static_cast<std::size_t>(y) * buffer->stride(),
                from.data() + static_cast<std::size_t>(y) * drawable_->stride(), row);
  buffer->setSequence(drawable_->sequence());
  return buffer;
}
