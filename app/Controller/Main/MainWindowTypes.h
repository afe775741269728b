#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>

#include "RegionProjection.h"  // VerticalFovMode
#include "ViewModels/EditMode.h"

// The value types the main window shares with its neighbours (camera manager, overlay, boards),
// with the neighbours' raw values. Kept in their own namespace until the neighbours' own
// definitions are merged; then these become aliases of those.
namespace main_window {

enum class ConnectMode { searching = 0, connecting = 1, connected = 2, disconnected = 3 };

enum class Display {
  compose = 10,
  focus = 11,
  grid = 12,
  presentation = 13,
  speaker = 14,
  singleSpeaker = 15,
  topDown = 16,
  twoGroup = 17,
  panorama = 18,
  bodyFit = 90,
  audioFit = 91,
};

// The control-board view model's own, so the window and the boards share its observables.
using EditMode = ::EditMode;

enum class BorderMode : int { normal = 0, editing = 1, tracking = 2, speak = 3, ignore = 4, focus = 5, pip = 6 };

// One region drawn by the overlay, in overlay coordinates (y down).
struct BorderProperty {
  std::vector<QPointF> points;  // the closed outline: top-left, bottom-left, bottom-right, top-right, top-left
  float width = 0, height = 0;
  float lineWidth = 1.5f;
  float lineAlpha = 1.0f;
  BorderMode mode = BorderMode::normal;
  std::string name, title, company;
  bool hasTag = false, hasPin = false, hasAnchor = false, hasIgnore = false, isDashed = false;
  std::int64_t id = 0;

  bool operator==(const BorderProperty&) const = default;
};

struct CameraFormat {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool enableVFov = false;
};

enum class UpdateMode { automatic = 0, manual = 1, allLastVersion = 2 };

struct NotificationModel {
  std::optional<std::string> _id, content, date;
};
struct CompanyModel {
  std::optional<NotificationModel> notification;
};

}  // namespace main_window
