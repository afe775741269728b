#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QVariant>

class QGraphicsOpacityEffect;
class QObject;
class QWidget;

// Property animations of the window's small views. A duration of zero (tests) sets the end
// value and runs `done` at once, inside the call; otherwise the animation runs on the Qt event
// loop and `done` follows its end. The animation belongs to `target` and dies with it.
void AnimateProperty(QObject* target, const QByteArray& property, const QVariant& end,
                     std::chrono::milliseconds duration, std::function<void()> done = {});

// The view's opacity effect, made on first use (opacity 1).
QGraphicsOpacityEffect* OpacityOf(QWidget* view);
// Animates the view's opacity (0 to 1).
void AnimateOpacity(QWidget* view, double alpha, std::chrono::milliseconds duration, std::function<void()> done = {});
double OpacityValue(QWidget* view);
