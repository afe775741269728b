/*
 * Works out the frames of the compact and full windows with plain rectangle arithmetic, and moves
 * the full window's size and origin to and from the user defaults. Both reads go through one
 * checking helper, so a missing or unusable number leads to a fallback instead of a broken frame.
 * Size and origin are judged apart: a stored size still counts when the origin is missing.
 */
#include "Controller/Main/WindowGeometry.h"

#include <cmath>

#include "defaults/UserDefaults.h"

namespace WindowGeometry {
namespace {

std::optional<double> number(const UserDefaults& defaults, const char* key) {
  auto value = defaults.Value(key);
  if (!value || !value->is_number()) return std::nullopt;
  double number = value->get<double>();
  // The bound keeps the rounded value well inside int for the casts below; a stored 1e9 counts as
  // missing.
  if (!std::isfinite(number) || std::abs(number) > 1e6) return std::nullopt;
  return number;
}

}  // namespace

int compactPreviewWidth(int cameraWidth, int cameraHeight) {
  if (cameraWidth <= 0 || cameraHeight <= 0) {
    cameraWidth = defaultFullSize.width();
    cameraHeight = defaultFullSize.height();
  }
  // A 1920 x 1080 camera gives 1920 / (1080 / 128.0) = 1920 / 8.4375 = 227.56, so 228.
  return static_cast<int>(std::round(cameraWidth / (cameraHeight / static_cast<double>(compactHeight))));
}

QRect compactFrame(const QRect& screen, int cameraWidth, int cameraHeight) {
  const int width = compactPreviewWidth(cameraWidth, cameraHeight) + compactBoardWidth;
  // On a 1920 x 1080 screen at 0, 0 with a 16:9 camera, width is 228 + 40 = 268, x is 1920 - 268 -
  // 100 = 1552 and y is 108.
  return QRect(screen.x() + screen.width() - width - compactRightOffset, screen.y() + screen.height() / 10, width,
               compactHeight);
}

QSize savedFullSize(const UserDefaults& defaults) {
  auto width = number(defaults, kWindowWidth);
  auto height = number(defaults, kWindowHeight);
  if (!width || !height) return defaultFullSize;
  QSize size(static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height)));
  // One short side replaces both: a stored 1000 x 300 gives 640 x 360, not 1000 x 360.
  if (size.width() < minimumFullSize.width() || size.height() < minimumFullSize.height()) return minimumFullSize;
  return size;
}

std::optional<QPoint> savedFullOrigin(const UserDefaults& defaults) {
  auto x = number(defaults, kWindowX);
  auto y = number(defaults, kWindowY);
  if (!x || !y) return std::nullopt;
  return QPoint(static_cast<int>(std::lround(*x)), static_cast<int>(std::lround(*y)));
}

void saveFullSize(UserDefaults& defaults, const QSize& size) {
  defaults.SetValue(kWindowWidth, static_cast<double>(size.width()));
  defaults.SetValue(kWindowHeight, static_cast<double>(size.height()));
}

void saveFullOrigin(UserDefaults& defaults, const QPoint& origin) {
  defaults.SetValue(kWindowX, static_cast<double>(origin.x()));
  defaults.SetValue(kWindowY, static_cast<double>(origin.y()));
}

QRect centred(const QRect& frame, const QRect& screen) {
  QRect rect(QPoint(0, 0), frame.size());
  rect.moveCenter(screen.center());
  return rect;
}

}  // namespace WindowGeometry
