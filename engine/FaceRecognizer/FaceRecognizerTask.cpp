#include "FaceRecognizer/FaceRecognizerTask.h"

#include <cstring>

AlignedBlock NewAlignedUCHARArray(size_t size) {
  constexpr size_t kAlignment = 4096;
  const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded));
  if (block) std::memset(block, 0, rounded == 0 ? kAlignment : rounded);
  return AlignedBlock(block);
}

FaceRecognizerTask::FaceRecognizerTask(const FaceRecognizerTask& other) { *this = other; }

FaceRecognizerTask& FaceRecognizerTask::operator=(const FaceRecognizerTask& other) {
  if (this == &other) return *this;
  type = other.type;
  width = other.width;
  height = other.height;
  name = other.name;
  company = other.company;
  title = other.title;
  image_path = other.image_path;
  rect_id = other.rect_id;
  frame_id = other.frame_id;
  faces_in_frame = other.faces_in_frame;
  person_id = other.person_id;
  recognize_only = other.recognize_only;
  features = other.features;
  crop.reset();
  if (other.crop) {
    crop = NewAlignedUCHARArray(other.crop_size());
    if (crop) std::memcpy(crop.get(), other.crop.get(), other.crop_size());
  }
  return *this;
}
