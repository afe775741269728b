#pragma once

#include <QLabel>

// A text label drawn at an opacity of its own (0 to 1, 1 at creation; 0 draws nothing). It
// fades without a graphics effect, so it can sit in a view that has one. Its text colour is the
// palette's window-text colour.
class FadingLabel : public QLabel {
 public:
  using QLabel::QLabel;

  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double alpha_ = 1.0;
};
