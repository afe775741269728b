#pragma once

class QWidget;

// A view's alpha (its opacity, 0 to 1) for plain widgets that have no alpha of their own.
namespace ViewAlpha {
void set(QWidget* view, double alpha);
double of(const QWidget* view);  // 1 until set
}  // namespace ViewAlpha
