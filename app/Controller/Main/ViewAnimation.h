#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QVariant>

class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QObject;
class QWidget;

// Property animations of the window's small views. A duration of zero (tests) sets the end
// value and runs `done` at once, inside the call, and answers null; otherwise the animation runs
// on the Qt event loop, `done` follows its end, and the running animation is answered (it
// deletes itself when it stops). The animation belongs to `target` and dies with it.
QAbstractAnimation* AnimateProperty(QObject* target, const QByteArray& property, const QVariant& end,
                                    std::chrono::milliseconds duration, std::function<void()> done = {});

// Hands `apply` the values from `from` to `to` over the duration, on the same terms; for values
// that are not Qt properties (a view's own alpha).
QAbstractAnimation* AnimateValue(QObject* owner, double from, double to, std::chrono::milliseconds duration,
                                 std::function<void(double)> apply, std::function<void()> done = {});

// The view's opacity effect, made on first use (opacity 1). An effect paints its view through a
// picture of its own: a view inside another view with an effect must not have one too, or two
// painters meet on one device and the inner view is not drawn.
QGraphicsOpacityEffect* OpacityOf(QWidget* view);
// Animates the view's opacity (0 to 1).
void AnimateOpacity(QWidget* view, double alpha, std::chrono::milliseconds duration, std::function<void()> done = {});
double OpacityValue(QWidget* view);
