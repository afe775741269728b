#pragma once

#include <cstdint>
#include <string>
#include <utility>

// One stored face as the application sees it.
class KetrelFaceInfo {
 public:
  KetrelFaceInfo() = default;

  int32_t person_id() const { return person_id_; }
  void set_person_id(int32_t value) { person_id_ = value; }
  int32_t face_id() const { return face_id_; }
  void set_face_id(int32_t value) { face_id_ = value; }
  int32_t rect_id() const { return rect_id_; }
  void set_rect_id(int32_t value) { rect_id_ = value; }
  float similarity() const { return similarity_; }
  void set_similarity(float value) { similarity_ = value; }
  int64_t width() const { return width_; }
  void set_width(int64_t value) { width_ = value; }
  int64_t height() const { return height_; }
  void set_height(int64_t value) { height_ = value; }
  // Path of the stored face crop image.
  const std::string& image_path() const { return image_path_; }
  void set_image_path(std::string value) { image_path_ = std::move(value); }

 private:
  int32_t person_id_ = 0;
  int32_t face_id_ = 0;
  int32_t rect_id_ = 0;
  float similarity_ = 0.0f;
  int64_t width_ = 0;
  int64_t height_ = 0;
  std::string image_path_;
};
