#pragma once

#include <cstdint>
#include <string>
#include <utility>

// One person of the face store as the application sees it (no hidden flag).
class KetrelPersonInfo {
 public:
  KetrelPersonInfo() = default;

  int32_t person_id() const { return person_id_; }
  void set_person_id(int32_t value) { person_id_ = value; }
  int64_t thumbnail_face_id() const { return thumbnail_face_id_; }
  void set_thumbnail_face_id(int64_t value) { thumbnail_face_id_ = value; }
  const std::string& name() const { return name_; }
  void set_name(std::string value) { name_ = std::move(value); }
  const std::string& company() const { return company_; }
  void set_company(std::string value) { company_ = std::move(value); }
  const std::string& title() const { return title_; }
  void set_title(std::string value) { title_ = std::move(value); }
  int64_t timestamp() const { return timestamp_; }
  void set_timestamp(int64_t value) { timestamp_ = value; }

 private:
  int32_t person_id_ = 0;
  int64_t thumbnail_face_id_ = 0;
  std::string name_;
  std::string company_;
  std::string title_;
  int64_t timestamp_ = 0;
};
