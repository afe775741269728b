#pragma once

#include <cstdint>

#include "Dictionary.h"

// The source or destination rectangle of a composed region, with the engine's identifier
// (-1 means none).
class KetrelRect {
 public:
  KetrelRect() = default;
  // Reads "rect" (rectangle) and "rect_id" (integer); a missing key or another kind keeps the
  // zero rectangle and id 0.
  explicit KetrelRect(const Dictionary& data);

  const DictRect& rect() const { return rect_; }
  void set_rect(const DictRect& value) { rect_ = value; }
  DictRect& mutable_rect() { return rect_; }

  int64_t rect_id() const { return rect_id_; }
  void set_rect_id(int64_t value) { rect_id_ = value; }
  int64_t& mutable_rect_id() { return rect_id_; }

  // A new map with "rect" then "rect_id".
  Dictionary dictionary() const;

  bool operator==(const KetrelRect&) const = default;

 private:
  DictRect rect_;
  int64_t rect_id_ = 0;
};
