/*
 * Paints the label's text through the widget's style at the label's own opacity.
 */
#include "FadingLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

void FadingLabel::setAlphaValue(double alpha) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  // Compared after clamping, so 1.5 on an opaque label causes no repaint.
  if (alpha == alpha_) return;
  alpha_ = alpha;
  update();
}

void FadingLabel::paintEvent(QPaintEvent*) {
  if (alpha_ <= 0) return;
  QPainter painter(this);
  painter.setOpacity(alpha_);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), true, text(),
                        QPalette::WindowText);
}
