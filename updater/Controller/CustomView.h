#pragma once

#include <QColor>
#include <QWidget>

// A coloured panel with rounded corners and a border, for the screens' layouts. Draws nothing
// else; clicks pass on as for any widget.
class CustomView : public QWidget {
 public:
  explicit CustomView(QWidget* parent = nullptr);

  void setColor(const QColor& color);
  void setCornerRadius(double radius);
  void setBorderWidth(double width);
  void setBorderColor(const QColor& color);
  QColor color() const { return color_; }
  double cornerRadius() const { return cornerRadius_; }
  double borderWidth() const { return borderWidth_; }
  QColor borderColor() const { return borderColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::black;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_ = Qt::transparent;
};
