/*
 * Looks up Qt's primary screen anew on each call, so no screen pointer is held that could go
 * stale.
 */
#include "Controller/Main/MainScreen.h"

#include <QGuiApplication>
#include <QScreen>

std::optional<QRect> QtMainScreen::frame() const {
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
  return std::nullopt;
}

std::optional<QRect> QtMainScreen::availableGeometry() const {
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  return std::nullopt;
}
