#pragma once

// Row records of the person and face store and one entry of a similarity result.

#include <cstdint>
#include <string>
#include <vector>

// The store's feature width: every stored face has exactly this many values.
inline constexpr int kFaceFeatureCount = 128;

struct PersonRecord {
  int32_t id = -1;
  std::string name;
  std::string company;
  std::string title;
  int32_t unknown_number = -1;  // -1 for a named person, 1, 2, ... for an unknown one
  int32_t timestamp = 0;        // seconds since 1970 of the last recognition
  bool hidden = false;
};

struct FaceRecord {
  int32_t id = -1;
  std::vector<float> features;
  float norm_pwr = 0.0f;
  int32_t timestamp = 0;
  int32_t person_id = -1;
  bool is_thumbnail = false;
  int32_t width = 0;
  int32_t height = 0;
};

struct FaceResult {
  int32_t face_id = -1;
  int32_t person_id = -1;
  float similarity = 0.0f;
  int32_t index = -1;          // the face's place in the recognizer's frame batch
  bool guess_person = false;   // the face's person is the caller's guess
};
