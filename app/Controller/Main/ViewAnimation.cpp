#include "ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

void AnimateProperty(QObject* target, const QByteArray& property, const QVariant& end,
                     std::chrono::milliseconds duration, std::function<void()> done) {
  if (!target) return;
  if (duration.count() <= 0) {
    target->setProperty(property.constData(), end);
    if (done) done();
    return;
  }
  auto* animation = new QPropertyAnimation(target, property, target);  // owned by target
  animation->setDuration(static_cast<int>(duration.count()));
  animation->setEndValue(end);
  if (done) QObject::connect(animation, &QAbstractAnimation::finished, target, [done = std::move(done)] { done(); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QGraphicsOpacityEffect* OpacityOf(QWidget* view) {
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) return effect;
  auto* effect = new QGraphicsOpacityEffect(view);
  effect->setOpacity(1.0);
  view->setGraphicsEffect(effect);  // the view owns it
  return effect;
}

void AnimateOpacity(QWidget* view, double alpha, std::chrono::milliseconds duration, std::function<void()> done) {
  if (!view) return;
  AnimateProperty(OpacityOf(view), "opacity", alpha, duration, std::move(done));
}

double OpacityValue(QWidget* view) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}
