/*
 * Paints the region overlay in immediate mode: the setters store state and queue a repaint, and
 * paintEvent later walks the stored borders and draws them one after another. For one border, the
 * outline goes down first, then the tag, whose text, place and style name come from NameTagLayout,
 * then dots and icons, so later parts cover earlier ones. Icons and tag backgrounds are scaled
 * once into a cache keyed by view scale and mirror setting, which the drawing of every border
 * shares. Edit mode replaces all of this with guide lines.
 */
#include "BorderView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "ImageExtension.h"

namespace {

constexpr double kReferenceWidth = 997;
// Dash and gap length in view units. It is not multiplied by the view scale, so dashes keep their
// length when the view is resized.
constexpr double kDash = 5;
// Both the file names and the keys of the style maps. They must match what
// NameTagLayout::styleImageName returns, or drawNameTag finds no style and leaves the tag out.
constexpr const char* kStyleNames[] = {"tag_name_style_normal", "tag_name_style_tracking", "tag_name_style_speaking"};

// Premultiplied alpha lets later scaling blend edge pixels without colour fringes. A file that
// cannot be read gives a null image, which the drawing code tests for.
QImage LoadImage(const std::filesystem::path& folder, const char* name) {
  QImage image(QString::fromStdString((folder / (std::string(name) + ".png")).string()));
  return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Qt measures dashes in pen widths; the overlay's dashes are in view units.
// A zero width is Qt's one-pixel cosmetic pen.
QPen DashedPen(const QColor& color, double width, bool dashed) {
  QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // Qt multiplies the pattern by the pen width, so it is divided out here: a width of 2 gives
  // {2.5, 2.5}, which is 5 units on screen. A zero width counts as 1, which also avoids dividing
  // by zero.
  const double unit = width > 0 ? width : 1;
  if (dashed) pen.setDashPattern({kDash / unit, kDash / unit});
  return pen;
}

// Far beyond any screen; larger coordinates would overflow the rasteriser's integer steps.
constexpr double kCoordinateLimit = 1e6;
bool Finite(double v) { return std::isfinite(v) && std::abs(v) <= kCoordinateLimit; }

// Outlines, tags and icons need a start point and sizes that can be drawn.
bool Drawable(const BorderProperty& border) {
  // The empty test must pass before nameTagImage may call points.front(). One bad corner rejects
  // the whole border, because the path joins all corners.
  if (border.points.empty() || !Finite(border.width) || !Finite(border.height) || !Finite(border.lineWidth) ||
      border.lineWidth < 0) {
    return false;
  }
  return std::all_of(border.points.begin(), border.points.end(),
                     [](const QPointF& p) { return Finite(p.x()) && Finite(p.y()); });
}

}  // namespace

// The widget paints no background of its own, so what lies below shows between the borders. A
// style that fails to load still gets a map entry, holding a null image; scaledImages turns that
// into an empty optional.
BorderView::BorderView(const std::filesystem::path& resourceDir, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  pinIcon = LoadImage(resourceDir, "icon_pin");
  microphoneIcon = LoadImage(resourceDir, "icon_microphone");
  ignoreIcon = LoadImage(resourceDir, "icon_ignore_tag");
  moveIcon = LoadImage(resourceDir, "icon_view_move");
  anchorIcon = LoadImage(resourceDir, "icon_dot");
  for (const char* name : kStyleNames) styleImages_[name] = LoadImage(resourceDir, name);
  tagFont_ = QApplication::font();
  tagFont_.setPointSizeF(10);
}

// update() only queues a paint event, and Qt merges several calls into one, so calling a few
// setters in a row costs a single repaint.
void BorderView::changed() { update(); }

// The comparison covers every field of every border, including those that drawing does not use. A
// NaN field is unequal even to itself, so a list holding one repaints on each call.
void BorderView::setBorders(std::vector<BorderProperty> borders) {
  if (borders == borders_) return;
  borders_ = std::move(borders);
  changed();
}

void BorderView::setMirror(bool mirror) {
  if (mirror == mirror_) return;
  mirror_ = mirror;
  changed();
}

void BorderView::setInEditMode(bool inEditMode) {
  if (inEditMode == inEditMode_) return;
  inEditMode_ = inEditMode;
  changed();
}

void BorderView::setHoveringRectId(std::int64_t id) {
  if (id == hoveringRectId_) return;
  hoveringRectId_ = id;
  changed();
}

void BorderView::setSelectedRectId(std::int64_t id) {
  if (id == selectedRectId_) return;
  selectedRectId_ = id;
  changed();
}

void BorderView::setBorderPalette(const BorderPalette& palette) {
  if (palette == palette_) return;
  palette_ = palette;
  changed();
}

double BorderView::scale() const { return width() / kReferenceWidth; }

// Text wraps at 200 units, but a single long word can still measure wider and many lines higher,
// hence the two limits. Sizes are unscaled; drawNameTag applies the scale through the painter.
QSizeF BorderView::labelSize(const std::string& text) const {
  const QFontMetricsF metrics(tagFont_);
  const QSizeF fitting = metrics.boundingRect(QRectF(0, 0, 200, 30), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                              QString::fromStdString(text)).size();
  return {std::min(fitting.width(), 200.0), std::min(fitting.height(), 30.0)};
}

void BorderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  draw(painter);
}

// Sizes are taken from the widget even when another painter is passed in, so that painter should
// use the widget's coordinates.
void BorderView::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (inEditMode_) {
    drawGuideLines(painter);
    return;
  }
  for (const BorderProperty& border : borders_) nameTagImage(painter, border);
}

void BorderView::drawGuideLines(QPainter& painter) {
  painter.save();
  QColor white(Qt::white);
  white.setAlphaF(0.5f);
  painter.setPen(DashedPen(white, 2, true));
  // Splits the width into eight equal parts and skips both outer edges: a view 1280 wide gets
  // lines at 160, 320 and so on up to 1120.
  for (int k = 1; k <= 7; ++k) {
    const double x = k * width() / 8.0;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  }
  painter.restore();
}

// The initial scale of -1 can't equal a real one, so the first call fills the cache. The source
// icons are not part of the key: a replaced pinIcon shows after the next scale or mirror change.
// On a very narrow view an icon rounds to nothing and its optional is empty: 18 units at width 27
// make 0.49 pixels.
const BorderView::ScaledImages& BorderView::scaledImages() {
  const double s = scale();
  if (scaled_.scale == s && scaled_.mirror == mirror_) return scaled_;
  scaled_.scale = s;
  scaled_.mirror = mirror_;
  scaled_.pin = resized(pinIcon, QSizeF(18 * s, 18 * s));
  scaled_.ignore = resized(ignoreIcon, QSizeF(18 * s, 18 * s));
  scaled_.microphone = resized(flipped(microphoneIcon, mirror_, false), QSizeF(24 * s, 24 * s));
  for (const auto& [name, image] : styleImages_) {
    scaled_.styles[name] = resized(flipped(image, mirror_, false), QSizeF(100 * s, 30 * s));
  }
  return scaled_;
}

// The reference from scaledImages points into the member cache and must not be held across a
// change of width or mirror setting.
void BorderView::nameTagImage(QPainter& painter, const BorderProperty& border) {
  if (!Drawable(border)) return;
  const double s = scale();
  const QPointF p0 = border.points.front();
  const ScaledImages& images = scaledImages();
  painter.save();

  QPainterPath path(p0);
  for (std::size_t i = 1; i < border.points.size(); ++i) path.lineTo(border.points[i]);
  path.closeSubpath();
  QColor stroke = palette_.colorFor(border.mode);
  if (border.isDashed) {
    stroke = Qt::white;
    if (!moveIcon.isNull()) {
      // The handle's bottom right corner meets the region's. At scale 1, a region at (100, 50)
      // sized 200 x 100 gets it from (268, 117) to (300, 150). It is drawn before the outline, so
      // the dashes run over it.
      const QSizeF iconSize(32 * s, 33 * s);
      painter.drawImage(QRectF(p0 + QPointF(border.width, border.height) - QPointF(iconSize.width(), iconSize.height()),
                               iconSize),
                        moveIcon);
    }
  }
  painter.strokePath(path, DashedPen(stroke, border.lineWidth, border.isDashed));

  if (NameTagLayout::isShown(border)) drawNameTag(painter, border, images);

  // Dots mark the four corners and four edge midpoints of the box given by the first point, width
  // and height, not the outline's own points. They stay 12 x 12 at any view scale.
  if (border.mode != BorderMode::tracking && (border.hasAnchor || border.id == selectedRectId_) &&
      !anchorIcon.isNull()) {
    const double left = p0.x(), top = p0.y(), w = border.width, h = border.height;
    const std::array<QPointF, 8> anchors = {QPointF(left, top),         QPointF(left + w / 2, top),
                                            QPointF(left + w, top),     QPointF(left + w, top + h / 2),
                                            QPointF(left + w, top + h), QPointF(left + w / 2, top + h),
                                            QPointF(left, top + h),     QPointF(left, top + h / 2)};
    for (const QPointF& anchor : anchors) painter.drawImage(QRectF(anchor - QPointF(6, 6), QSizeF(12, 12)), anchorIcon);
  }
  if (border.hasPin && images.pin) painter.drawImage(QRectF(p0, QSizeF(18 * s, 18 * s)), *images.pin);
  if (border.hasIgnore && images.ignore) painter.drawImage(QRectF(p0, QSizeF(18 * s, 18 * s)), *images.ignore);
  if (border.mode == BorderMode::speak && images.microphone) {
    const QSizeF size(24 * s, 24 * s);
    painter.drawImage(QRectF(p0 - QPointF(size.width() / 2, size.height() / 2), size), *images.microphone);
  }
  painter.restore();
}

void BorderView::drawNameTag(QPainter& painter, const BorderProperty& border, const ScaledImages& images) {
  const auto style = images.styles.find(NameTagLayout::styleImageName(border.mode));
  if (style == images.styles.end() || !style->second) return;
  const double s = images.scale;
  const std::string text = NameTagLayout::text(border, hoveringRectId_);
  const QSizeF textSize = labelSize(text);
  // Placement needs the same unscaled text size that the label is drawn with below, otherwise
  // background and text would no longer fit together.
  const NameTagLayout tag = NameTagLayout::place(border, textSize, s, QSizeF(size()), mirror_);
  drawStretched(painter, *style->second, tag.frame, QSizeF(10 * s, 10 * s));

  // The label, drawn as a bitmap of its own size scaled by `scale` would be, mirrored with the view.
  painter.save();
  painter.translate(tag.frame.x() + 10 * s, tag.frame.y() + tag.labelInset * s);
  // Flipping alone would throw the label to the left of its origin. Moving the origin by the
  // scaled text width first keeps it in the same rectangle, with only its content reversed.
  if (mirror_) {
    painter.translate(textSize.width() * s, 0);
    painter.scale(-1, 1);
  }
  painter.scale(s, s);
  const QRectF label(0, 0, textSize.width(), tag.labelHeight);
  // Cuts off text that labelSize limited to 200 x 30. The clip and the transforms end with
  // restore(), so the dots and icons drawn next are back in view coordinates.
  painter.setClipRect(label);
  painter.setFont(tagFont_);
  painter.setPen(Qt::white);
  painter.drawText(label, (tag.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(text));
  painter.restore();
}
