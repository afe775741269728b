#pragma once

// What the facade's source files share and callers never see. The facade's methods stand in one
// file per job:
//   IKetrelServiceManage.cpp          construction, setup, reset, release; the engine objects
//   IKetrelServiceManageFrames.cpp    the processing queue: hand-in, copy, detection, tracking
//   IKetrelServiceManageLayout.cpp    the layout step, the region-pair queries, direction, offset
//   IKetrelServiceManageRegions.cpp   region editing and the fixed rectangles
//   IKetrelServiceManageTuning.cpp    tuning values and icons
//   IKetrelServiceManageControls.cpp  modes, detection switches, display switches, observers
//   IKetrelServiceManagePersons.cpp   the person and face store

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "IKetrelServiceManage.h"

namespace service_manage {

inline constexpr const char* kDefaultLogo = "img-thumbnail-default@2x.png";
inline constexpr const char* kVoiceIndicatorIcon = "icon_misrophone0001.png";
inline constexpr const char* kPinIcon = "icon-pin@2x.png";
inline constexpr const char* kAnchorPointSymbol = "icon_dot.png";
inline constexpr const char* kNormalTag = "tag_name_style0.png";
inline constexpr const char* kTrackTag = "tag_name_style1.png";
inline constexpr const char* kSpeakTag = "tag_name_style2.png";
inline constexpr const char* kIgnoreIcon = "icon_ignore_tag.png";
inline constexpr const char* kViewMoveIcon = "icon-view-move@2x.png";

// A log line from a printf format; at most 1023 bytes.
inline std::string Format(const char* format, auto... args) {
  char line[1024];
  std::snprintf(line, sizeof(line), format, args...);
  return line;
}

inline bool Is16By9(int width, int height) {
  return static_cast<int64_t>(width) * 9 == static_cast<int64_t>(height) * 16;
}

}  // namespace service_manage

// The application's closures, shared with the main-queue deliveries so that a delivery that
// runs after release (or after the facade is gone) calls nothing.
struct IKetrelServiceManage::Observers {
  std::mutex mutex;
  bool alive = true;
  Callback detect, detect_once, recognize;
  // Shared, so that a delivery takes the closure without copying it.
  std::shared_ptr<const LayoutCallback> layout;

  template <typename F>
  F Get(F Observers::*field) {
    std::lock_guard lock(mutex);
    return alive ? this->*field : F{};
  }
  template <typename F>
  void Set(F Observers::*field, F value) {
    std::lock_guard lock(mutex);
    if (alive) this->*field = std::move(value);
  }
  void Clear() {
    std::lock_guard lock(mutex);
    alive = false;
    detect = detect_once = recognize = nullptr;
    layout = nullptr;
  }
};
