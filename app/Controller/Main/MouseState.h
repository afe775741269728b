#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a press on a region or the focus rectangle does, and which cursor the pointer shows. The
// raw values are the declaration order. anyMove and hMove are cursors only: no gesture stores them.
enum class MouseState : std::uint8_t {
  none,
  noDraw,
  anyMove,
  anyDrag,
  hMove,
  dragTop,
  dragBottom,
  dragLeft,
  dragRight,
  dragLeftTop,
  dragLeftBottom,
  dragRightTop,
  dragRightBottom,
};

// A cursor image resource and its hot spot in image pixels.
struct CursorImage {
  std::string_view name;
  int hotSpotX = 0;
  int hotSpotY = 0;
  bool operator==(const CursorImage&) const = default;
};

// The image of a state's cursor; empty for none and noDraw, which show the arrow.
std::optional<CursorImage> CursorImageFor(MouseState state);

// "dragTop", "anyDrag", ...: for logs and test names.
std::string_view MouseStateName(MouseState state);
