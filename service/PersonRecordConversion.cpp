/*
 * Converts person and face records between fixed-size character fields and string-based objects.
 * Outgoing text passes through FieldText, which stops at the field's end even without a zero;
 * incoming text passes through CopyText, which cuts it to fit.
 */
#include "PersonRecordConversion.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace person_records {

PersonInfo NotFoundPerson() { return PersonInfo{}; }

FaceInfo NotFoundFace() { return FaceInfo{}; }

void CopyText(char (&field)[kKetrelTextSize], std::string_view text) {
  // One byte is kept for the closing zero. If a three-byte character starts at byte 1022 of a
  // longer text, the cut at 1023 falls inside it and moves back to 1022, dropping the character
  // whole.
  std::size_t length = std::min(text.size(), sizeof(field) - 1);
  // Back off continuation bytes so the cut lands on a character boundary.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  // Clears the entire field, so no rest of a longer old text stays behind the new one. The text
  // must therefore not view this same field.
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, text.data(), length);
}

std::string_view FieldText(const char (&field)[kKetrelTextSize]) { return {field, strnlen(field, sizeof(field))}; }

namespace {

std::string Text(const char (&field)[kKetrelTextSize]) { return std::string(FieldText(field)); }

}  // namespace

void transfer_from_person_info(const PersonInfo& info, KetrelPersonInfo& out) {
  out.set_person_id(info.person_id);
  out.set_thumbnail_face_id(info.thumbnail_face_id);
  out.set_name(Text(info.name));
  out.set_company(Text(info.company));
  out.set_title(Text(info.title));
}

KetrelPersonInfo convert_to_ketrel_person_info(const PersonInfo& info) {
  KetrelPersonInfo out;
  // The shared transfer leaves the timestamp alone, so it is added here.
  transfer_from_person_info(info, out);
  out.set_timestamp(info.timestamp);
  return out;
}

void transfer_from_face_info(const FaceInfo& info, KetrelFaceInfo& out) {
  out.set_person_id(info.person_id);
  out.set_face_id(info.face_id);
  out.set_rect_id(info.rect_id);
  out.set_similarity(info.similarity);
  out.set_width(info.width);
  out.set_height(info.height);
  out.set_image_path(Text(info.image_path));
}

PersonInfo transfer_to_person_info(const KetrelPersonInfo& info) {
  // Starting from the blank record gives defined values to what is not copied below, such as the
  // timestamp.
  PersonInfo out = NotFoundPerson();
  out.person_id = info.person_id();
  out.thumbnail_face_id = static_cast<int32_t>(info.thumbnail_face_id());
  CopyText(out.name, info.name());
  CopyText(out.company, info.company());
  CopyText(out.title, info.title());
  return out;
}

FaceInfo transfer_to_face_info(const KetrelFaceInfo& info) {
  FaceInfo out = NotFoundFace();
  out.person_id = info.person_id();
  out.face_id = info.face_id();
  out.rect_id = info.rect_id();
  out.similarity = info.similarity();
  out.width = static_cast<int32_t>(info.width());
  out.height = static_cast<int32_t>(info.height());
  CopyText(out.image_path, info.image_path());
  return out;
}

}  // namespace person_records
