#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <functional>

#include "Controller/ControlBoard/BalanceSliderGeometry.h"
#include "Controller/ControlBoard/PanState.h"

class CustomView;
class ThumbView;

// A thin horizontal slider: track, tint bar, round thumb and (balance type) a centre tick. Only
// the thumb can be dragged; while dragged it shows `highlightColor` and `sliderHandler` gets the
// value after each move; at release (or when the drag is lost) it goes back to
// `backgroundColor` and `sliderCompletedHandler` gets the value. The owner places the thumb from
// a value f as x = W * f + h / 2 through moveThumb(). A slider too narrow for a track (no wider
// than its thumb) reports nothing. Sub-views are made once, at creation, for the size the
// slider has then; the thumb stays inside the slider while the slider is at least as high as
// the thumb.
class CustomBalanceSlider : public QWidget {
 public:
  explicit CustomBalanceSlider(const QRect& frame, QWidget* parent = nullptr);
  ~CustomBalanceSlider() override;

  ThumbView* thumbView = nullptr;
  CustomView* tintView = nullptr;
  CustomView* backgroundView = nullptr;
  CustomView* centerView = nullptr;

  QColor backgroundColor;
  QColor highlightColor;
  QColor lineColor;
  QColor tintColor;
  double backgroundViewHeight = 2;
  QSizeF thumbSize{10, 10};
  QSizeF itemSize{1, 10};
  std::function<void(float)> sliderHandler;
  std::function<void(float)> sliderCompletedHandler;
  bool isEnabled = true;

  CustomSliderType type() const { return type_; }
  // Chooses the type and rebuilds the centre tick; the tint follows from the next moveThumb().
  void setType(CustomSliderType type);
  // Rebuilds the centre tick (removed, then made again for the balance type).
  void setupItems();
  // Places the thumb's centre at x (clamped to the track) and sizes the tint bar.
  void moveThumb(double x);
  // The thumb's left edge over the track's width; 0 without a track or thumb, or with a track
  // of no width.
  float value() const;

  using PanState = ::PanState;
  // Drag handling; `location` is in the slider's coordinates.
  void pannedWithRecognizer(PanState state, QPointF location);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupBackgroundView();
  void setupTintView();
  void setupThumbView();
  double thumbHeight() const { return thumbSize.height(); }
  double trackWidth() const;

  CustomSliderType type_ = CustomSliderType::Normal;
  // The thumb's left edge, unrounded (the widget sits at the nearest whole point), so the value
  // read back is the one placed.
  double thumbLeft_ = 0;
  bool panning_ = false;
};
