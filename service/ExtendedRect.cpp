#include "ExtendedRect.h"

#include <cstring>

namespace {

void CopyText(const char (&from)[kKetrelTextSize], char (&to)[kKetrelTextSize]) {
  std::memset(to, 0, sizeof(to));
  const void* zero = std::memchr(from, 0, sizeof(from));
  const size_t length = zero != nullptr ? static_cast<const char*>(zero) - from : sizeof(from) - 1;
  std::memcpy(to, from, length);
}

}  // namespace

void CopyPersonInfo(const PersonInfo& from, PersonInfo& to) {
  if (&from == &to) return;
  to.person_id = from.person_id;
  to.thumbnail_face_id = from.thumbnail_face_id;
  to.timestamp = from.timestamp;
  to.is_hidden = from.is_hidden;
  CopyText(from.name, to.name);
  CopyText(from.company, to.company);
  CopyText(from.title, to.title);
}
