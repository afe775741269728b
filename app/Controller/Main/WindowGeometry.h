#pragma once

#include <QRect>
#include <QSize>

#include <optional>

class UserDefaults;

// The sizes of the two window shapes and the frame the full window remembers. Rectangles are
// client areas (the part inside the window manager's title bar) in Qt's screen coordinates,
// which grow downward from the screen's top left.
namespace WindowGeometry {

inline constexpr int compactBoardWidth = 40;
inline constexpr int compactHeight = 128;
inline constexpr int fullBoardWidth = 285;
inline constexpr int compactBottom = -41;
inline constexpr int screenMargin = 92;
inline constexpr int compactRightOffset = 100;
inline constexpr QSize minimumFullSize{640, 360};
inline constexpr QSize defaultFullSize{1280, 720};

inline constexpr const char* kWindowWidth = "WindowWidth";
inline constexpr const char* kWindowHeight = "WindowHeight";
inline constexpr const char* kWindowX = "WindowX";
inline constexpr const char* kWindowY = "WindowY";

// Width of the preview at the compact height for a camera of this size, rounded half away from
// zero. A camera without a usable size counts as 1280 x 720, so the strip keeps a 16:9 shape.
int compactPreviewWidth(int cameraWidth, int cameraHeight);

// The compact window: the preview beside the board column, its right edge 100 points from the
// screen's right edge and its top one tenth of the screen height below the screen's top.
QRect compactFrame(const QRect& screen, int cameraWidth, int cameraHeight);

// The remembered full-window size: both keys as numbers, else 1280 x 720; a side below
// 640 x 360 gives 640 x 360.
QSize savedFullSize(const UserDefaults& defaults);
// The remembered origin, when both keys hold numbers.
std::optional<QPoint> savedFullOrigin(const UserDefaults& defaults);
void saveFullSize(UserDefaults& defaults, const QSize& size);
void saveFullOrigin(UserDefaults& defaults, const QPoint& origin);

// `frame` centred on `screen` (size kept).
QRect centred(const QRect& frame, const QRect& screen);

}  // namespace WindowGeometry
