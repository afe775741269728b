#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EditGeometry.h"
#include "RegionEditWindow.h"
#include "RegionEditor.h"

// One item of the region context menu.
struct RegionMenuItem {
  enum class Kind { tracking, pin, remove, detect, detectOnce, autoTracking, clearAll };
  Kind kind;
  std::string titleKey;  // language-table key of the title
  bool checkable = false;
  bool checked = false;
  bool enabled = true;
  bool operator==(const RegionMenuItem&) const = default;
};

struct RegionMenu {
  std::string title = "Contextual menu";
  std::vector<RegionMenuItem> items;  // may be empty: the menu is still shown
};

// What decides the menu's items: the clicked spot and the modes.
struct RegionMenuInput {
  RegionHit hit;
  bool pinned = false;
  RegionEditState state;
};

// The items, their check marks and enabling, for a clicked spot. Pure.
RegionMenu BuildRegionMenu(const RegionMenuInput& input);

// The right click over the preview: looks the spot up, changes the selection as a press would,
// remembers the clicked region for the commands, and answers the menu to show; empty when no
// menu opens (focus and topDown display modes, a click outside the control view). Main thread.
class RegionContextMenu {
 public:
  RegionContextMenu(RegionEditor& editor, IRegionEditWindow& window, IRegionPointerFeedback& pointer)
      : editor_(editor), window_(window), pointer_(pointer) {}

  std::optional<RegionMenu> rightMouseDown(EditPoint contentPoint);

 private:
  RegionEditor& editor_;
  IRegionEditWindow& window_;
  IRegionPointerFeedback& pointer_;
};
