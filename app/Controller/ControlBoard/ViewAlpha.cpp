/*
 * Stores a widget's alpha in a dynamic property, which of() reads back, and renders it through an
 * opacity effect.
 */
#include "Controller/ControlBoard/ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QVariant>
#include <QWidget>

namespace ViewAlpha {

void set(QWidget* view, double alpha) {
  if (view == nullptr) return;
  view->setProperty("alphaValue", alpha);
  // Full opacity needs no effect; Qt deletes the old one when it is replaced with null.
  if (alpha >= 1.0) {
    view->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);  // the view owns it
  }
  effect->setOpacity(alpha);
}

double of(const QWidget* view) {
  const QVariant value = view->property("alphaValue");
  return value.isValid() ? value.toDouble() : 1.0;
}

}  // namespace ViewAlpha
