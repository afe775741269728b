#pragma once

#include <string_view>

#include "KetrelFaceInfo.h"
#include "KetrelPersonInfo.h"
#include "KetrelRecognizerTypes.h"

// Between the engine's fixed-size person and face records and the application's records.
namespace person_records {

// person_id and thumbnail_face_id -1, everything else zero.
PersonInfo NotFoundPerson();
// The three ids -1, everything else zero.
FaceInfo NotFoundFace();

// The text of a fixed-size field: up to its first zero, or all of it when none ends it.
std::string_view FieldText(const char (&field)[kKetrelTextSize]);

// Copies at most 1023 bytes, never splitting a UTF-8 character, and ends with a zero.
void CopyText(char (&field)[kKetrelTextSize], std::string_view text);

void transfer_from_person_info(const PersonInfo& info, KetrelPersonInfo& out);  // no timestamp
KetrelPersonInfo convert_to_ketrel_person_info(const PersonInfo& info);         // with timestamp
void transfer_from_face_info(const FaceInfo& info, KetrelFaceInfo& out);
PersonInfo transfer_to_person_info(const KetrelPersonInfo& info);
FaceInfo transfer_to_face_info(const KetrelFaceInfo& info);

}  // namespace person_records
