#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QSizeF>
#include <QWidget>

#include "BorderPalette.h"
#include "BorderProperty.h"
#include "LayoutView.h"
#include "NameTagLayout.h"

class QPainter;

// The transparent overlay over the panorama preview: the outline of every region in the colour
// of its state (white and dashed with a move handle when dashed), its name tag, anchor dots and
// pin, ignore and microphone icons; in edit mode only seven dashed guide lines. Sizes follow the
// view's width through scale = width / 997.
//
// The owner sets the state through the setters; each repaints only when its value changes, so a
// region road that hands over the same borders every frame costs nothing. The view never asks
// for a repaint from its own painting. It only draws: mouse events pass through to the view below.
//
// Images ("icon_pin", "icon_microphone", "icon_ignore_tag", "icon_view_move", "icon_dot" and the
// three "tag_name_style_*" images, as PNG) come from the resource folder at creation; a missing
// image leaves out what it would draw (a missing style image leaves out the whole tag). A border
// without points, or with a coordinate, size or line width that is not finite (or beyond 1e6, or
// a negative line width), is not drawn; the others still are.
//
// With `mirror` on, borders and icons stay where their points put them, while each tag moves to
// the mirrored position (width - (P0.x - 1 + tag width)) and its background, its label and the
// microphone are drawn mirror-image.
// Main thread only.
class BorderView : public QWidget {
 public:
  explicit BorderView(const std::filesystem::path& resourceDir, QWidget* parent = nullptr);

  void setBorders(std::vector<BorderProperty> borders);
  void setMirror(bool mirror);
  void setInEditMode(bool inEditMode);
  void setHoveringRectId(std::int64_t id);
  void setSelectedRectId(std::int64_t id);
  void setBorderPalette(const BorderPalette& palette);

  const std::vector<BorderProperty>& borders() const { return borders_; }
  bool mirror() const { return mirror_; }
  bool inEditMode() const { return inEditMode_; }
  std::int64_t hoveringRectId() const { return hoveringRectId_; }
  std::int64_t selectedRectId() const { return selectedRectId_; }
  const BorderPalette& borderPalette() const { return palette_; }

  // width / 997.
  double scale() const;
  // Draws the whole overlay (the guide lines in edit mode, else every border in list order).
  void draw(QPainter& painter);
  // Draws one border with its tag and icons.
  void nameTagImage(QPainter& painter, const BorderProperty& border);
  // The label's fitting size within 200 x 30 in the tag font (10 points).
  QSizeF labelSize(const std::string& text) const;

  // Name tag views laid over the overlay; nothing fills it.
  std::vector<QWidget*> nameTagViewArray;
  QImage pinIcon, microphoneIcon, ignoreIcon, moveIcon, anchorIcon;
  // The overlay's nominal size and layout mode, kept for the owner; drawing follows the widget.
  QSizeF layoutSize{1280, 238};
  LayoutMode mode = LayoutMode::control;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The icons and tag styles at the current scale and mirror setting, made again when either changes.
  struct ScaledImages {
    double scale = -1;
    bool mirror = false;
    std::optional<QImage> pin, ignore, microphone;
    std::map<std::string, std::optional<QImage>> styles;
  };
  const ScaledImages& scaledImages();
  void drawGuideLines(QPainter& painter);
  void drawNameTag(QPainter& painter, const BorderProperty& border, const ScaledImages& images);
  void changed();

  std::map<std::string, QImage> styleImages_;
  QFont tagFont_;
  std::vector<BorderProperty> borders_;
  bool mirror_ = false;
  bool inEditMode_ = false;
  std::int64_t hoveringRectId_ = -1;
  std::int64_t selectedRectId_ = -1;
  BorderPalette palette_;
  ScaledImages scaled_;
};
