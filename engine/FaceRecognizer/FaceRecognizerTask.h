#pragma once

// One queued job of the recognition worker, with its own copy of the caller's crop.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

enum FACE_RECOGNIZER_TASK_TYPE : int {
  FACE_RECOGNIZER_TASK_INFERENCE = 0,
  FACE_RECOGNIZER_TASK_REGISTER = 1,
  FACE_RECOGNIZER_TASK_MERGE = 2,
  FACE_RECOGNIZER_TASK_UNSET = 3,  // under construction, never queued
};

struct AlignedFree {
  void operator()(unsigned char* block) const { std::free(block); }
};
using AlignedBlock = std::unique_ptr<unsigned char[], AlignedFree>;

// A zero-filled block of `size` bytes aligned to 4096; null when it cannot be allocated.
AlignedBlock NewAlignedUCHARArray(size_t size);

struct FaceRecognizerTask {
  FaceRecognizerTask() = default;
  FaceRecognizerTask(const FaceRecognizerTask& other);
  FaceRecognizerTask& operator=(const FaceRecognizerTask& other);
  FaceRecognizerTask(FaceRecognizerTask&&) = default;
  FaceRecognizerTask& operator=(FaceRecognizerTask&&) = default;

  size_t crop_size() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2; }

  FACE_RECOGNIZER_TASK_TYPE type = FACE_RECOGNIZER_TASK_UNSET;
  AlignedBlock crop;
  int32_t width = 0;
  int32_t height = 0;
  std::string name;
  std::string company;
  std::string title;
  std::string image_path;
  int32_t rect_id = -1;
  int32_t frame_id = -1;
  int32_t faces_in_frame = 1;
  int32_t person_id = -1;
  bool recognize_only = false;
  std::vector<float> features;
};
