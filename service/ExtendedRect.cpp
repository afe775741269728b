#include "ExtendedRect.h"

#include <cstring>

namespace {

void CopyText(const char (&from)[kKetrelTextSize], char (&to)[kKetrelTextSize]) {
  std::memset(to, 0, sizeof(to));
  const void* zero = std::memchr(from, 0, sizeof(from));
  const size_t length = zero != nullptr ? static_cast<const char*>(zero) - from : sizeof(from) - 1;
  std::memcpy(to, from, length);
}

// `to` holds zeros after its terminator, so clearing up to the old text's end clears it all.
void RewriteText(const char (&from)[kKetrelTextSize], char (&to)[kKetrelTextSize]) {
  const void* zero = std::memchr(from, 0, sizeof(from));
  const size_t length = zero != nullptr ? static_cast<const char*>(zero) - from : sizeof(from) - 1;
  const size_t old_length = strnlen(to, sizeof(to));
  std::memmove(to, from, length);
  if (old_length > length) std::memset(to + length, 0, old_length - length);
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

void RewritePersonInfo(const PersonInfo& from, PersonInfo& to) {
  if (&from == &to) return;
  to.person_id = from.person_id;
  to.thumbnail_face_id = from.thumbnail_face_id;
  to.timestamp = from.timestamp;
  to.is_hidden = from.is_hidden;
  RewriteText(from.name, to.name);
  RewriteText(from.company, to.company);
  RewriteText(from.title, to.title);
}
