/*
 * Wraps Qt's property and value animations so that callers give a target, an end and a completion
 * function. Each entry point deals with missing objects and zero durations itself, then hands the
 * prepared animation to Start. The opacity functions build on the same path.
 */
#include "ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

namespace {

QAbstractAnimation* Start(QVariantAnimation* animation, std::chrono::milliseconds duration, QObject* owner,
                          std::function<void()> done) {
  animation->setDuration(static_cast<int>(duration.count()));
  // Qt emits finished at the natural end, not on an early stop(), so done does not run for a
  // stopped animation. Having owner as context also drops it when owner is destroyed.
  if (done) QObject::connect(animation, &QAbstractAnimation::finished, owner, [done = std::move(done)] { done(); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

}  // namespace

QAbstractAnimation* AnimateProperty(QObject* target, const QByteArray& property, const QVariant& end,
                                    std::chrono::milliseconds duration, std::function<void()> done) {
  // A null target returns without running done, so callers must not rely on it here.
  if (!target) return nullptr;
  if (duration.count() <= 0) {
    target->setProperty(property.constData(), end);
    if (done) done();
    return nullptr;
  }
  auto* animation = new QPropertyAnimation(target, property, target);  // owned by target
  // No start value is set, so Qt begins at the property's current value: an opacity of 0.4 fades
  // on from 0.4.
  animation->setEndValue(end);
  return Start(animation, duration, target, std::move(done));
}

QAbstractAnimation* AnimateValue(QObject* owner, double from, double to, std::chrono::milliseconds duration,
                                 std::function<void(double)> apply, std::function<void()> done) {
  if (!owner || !apply) return nullptr;
  if (duration.count() <= 0) {
    apply(to);
    if (done) done();
    return nullptr;
  }
  auto* animation = new QVariantAnimation(owner);  // owned by owner
  animation->setStartValue(from);
  animation->setEndValue(to);
  // Connected before Start so that apply misses no value.
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                   [apply = std::move(apply)](const QVariant& value) { apply(value.toDouble()); });
  return Start(animation, duration, owner, std::move(done));
}

QGraphicsOpacityEffect* OpacityOf(QWidget* view) {
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) return effect;
  auto* effect = new QGraphicsOpacityEffect(view);
  effect->setOpacity(1.0);
  // A widget holds one graphics effect, so an effect of another type is deleted and replaced here.
  view->setGraphicsEffect(effect);  // the view owns it
  return effect;
}

void AnimateOpacity(QWidget* view, double alpha, std::chrono::milliseconds duration, std::function<void()> done) {
  if (!view) return;
  AnimateProperty(OpacityOf(view), "opacity", alpha, duration, std::move(done));
}

double OpacityValue(QWidget* view) {
  // Reading does not create an effect; without one the view counts as fully opaque. The view must
  // not be null.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}
