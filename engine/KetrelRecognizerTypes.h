#pragma once

#include <cstdint>

// Text fields hold at most 1023 characters and a terminating zero.
inline constexpr int kKetrelTextSize = 1024;

// One person as the caller sees it. Blank: ids -1, every other byte zero.
struct PersonInfo {
  int32_t person_id = -1;
  int32_t thumbnail_face_id = -1;
  char name[kKetrelTextSize] = {};
  char company[kKetrelTextSize] = {};
  char title[kKetrelTextSize] = {};
  int32_t timestamp = 0;  // seconds since 1970-01-01 UTC of the last recognition
  bool is_hidden = false;
};

// One stored face as the caller sees it. Blank: ids -1, every other byte zero.
struct FaceInfo {
  int32_t person_id = -1;
  int32_t face_id = -1;
  int32_t rect_id = -1;
  float similarity = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  char image_path[kKetrelTextSize] = {};
};
