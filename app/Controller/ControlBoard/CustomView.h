#pragma once

#include <QColor>
#include <QWidget>

// A plain view styled like a layer: background, corner radius and border, drawn only once one of
// them has been set (until then the view draws nothing of its own). It can swallow presses
// (`disableClick`) and drags (`disableDragged`); otherwise its mouse events go on to the parent.
// The view keeps the mouse between press and release either way, so its drags reach it (and,
// unless swallowed, its parent) like its presses. Coordinates start at the top left.
class CustomView : public QWidget {
 public:
  explicit CustomView(QWidget* parent = nullptr);

  bool disableClick = false;
  bool disableDragged = false;

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);

  // Whether the layer styling is in use (set by the first property change).
  bool wantsLayer() const { return wantsLayer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void turnLayerOn();
  void forwardToParent(QMouseEvent* event);

  QColor color_{Qt::black};
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_{Qt::transparent};
  bool wantsLayer_ = false;
};
