/*
 * Maps each mouse state to its cursor image and to its name. Both are plain lookups without state.
 */
#include "MouseState.h"

// The hot spot belongs to the image and must change with it: icon_top has its hot spot at (6, 10),
// icon_left at (10, 6). The name carries no folder or extension, which the caller adds.
std::optional<CursorImage> CursorImageFor(MouseState state) {
  switch (state) {
    case MouseState::none:
    case MouseState::noDraw: return std::nullopt;
    case MouseState::anyMove: return CursorImage{"icon_any_move", 13, 13};
    case MouseState::anyDrag: return CursorImage{"icon_drag", 13, 13};
    case MouseState::hMove: return CursorImage{"icon_h_move", 13, 6};
    case MouseState::dragTop: return CursorImage{"icon_top", 6, 10};
    case MouseState::dragBottom: return CursorImage{"icon_down", 6, 10};
    case MouseState::dragLeft: return CursorImage{"icon_left", 10, 6};
    case MouseState::dragRight: return CursorImage{"icon_right", 10, 6};
    case MouseState::dragLeftTop: return CursorImage{"icon_top_left", 10, 10};
    case MouseState::dragLeftBottom: return CursorImage{"icon_bottom_left", 10, 10};
    case MouseState::dragRightTop: return CursorImage{"icon_top_right", 10, 10};
    case MouseState::dragRightBottom: return CursorImage{"icon_bottom_right", 10, 10};
  }
  // Reached only by a number that is no enumerator, such as 13 cast to MouseState, as the last one
  // is 12. It then counts as having no image.
  return std::nullopt;
}

// The views point at string literals, so they stay valid for the whole run and may be stored.
std::string_view MouseStateName(MouseState state) {
  switch (state) {
    case MouseState::none: return "none";
    case MouseState::noDraw: return "noDraw";
    case MouseState::anyMove: return "anyMove";
    case MouseState::anyDrag: return "anyDrag";
    case MouseState::hMove: return "hMove";
    case MouseState::dragTop: return "dragTop";
    case MouseState::dragBottom: return "dragBottom";
    case MouseState::dragLeft: return "dragLeft";
    case MouseState::dragRight: return "dragRight";
    case MouseState::dragLeftTop: return "dragLeftTop";
    case MouseState::dragLeftBottom: return "dragLeftBottom";
    case MouseState::dragRightTop: return "dragRightTop";
    case MouseState::dragRightBottom: return "dragRightBottom";
  }
  return "?";
}
