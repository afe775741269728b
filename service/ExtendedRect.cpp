#include "ExtendedRect.h"

#include <cstring>

namespace {

// At most 1023 bytes, so that a copy always ends with a zero.
size_t TextLength(const char (&text)[kKetrelTextSize]) {
  const void* zero = std::memchr(text, 0, sizeof(text));
  return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : sizeof(text) - 1;
}

void CopyText(const char (&from)[kKetrelTextSize], char (&to)[kKetrelTextSize]) {
  std::memset(to, 0, sizeof(to));
  std::memcpy(to, from, TextLength(from));
}

// `to` holds zeros after its terminator, so clearing up to the old text's end clears it all.
void RewriteText(const char (&from)[kKetrelTextSize], char (&to)[kKetrelTextSize]) {
  const size_t length = TextLength(from);
  const size_t old_length = strnlen(to, sizeof(to));
  std::memmove(to, from, length);
  if (old_length > length) std::memset(to + length, 0, old_length - length);
}

template <typename TextCopy>
void CopyFields(const PersonInfo& from, PersonInfo& to, TextCopy copy_text) {
  if (&from == &to) return;
  to.person_id = from.person_id;
  to.thumbnail_face_id = from.thumbnail_face_id;
  to.timestamp = from.timestamp;
  to.is_hidden = from.is_hidden;
  copy_text(from.name, to.name);
  copy_text(from.company, to.company);
  copy_text(from.title, to.title);
}

}  // namespace

void CopyPersonInfo(const PersonInfo& from, PersonInfo& to) { CopyFields(from, to, CopyText); }

void RewritePersonInfo(const PersonInfo& from, PersonInfo& to) { CopyFields(from, to, RewriteText); }
