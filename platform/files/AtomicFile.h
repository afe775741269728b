#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Replaces a file's contents so that a reader sees either the old file or the whole new one:
// the bytes go to a temporary file beside it, are flushed to disk, then renamed over it. On any
// failure the temporary file is removed, the old file is untouched and the answer is the
// reason; success answers an empty text. The folder must exist.
std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file as bytes, or the reason it could not be read (then `bytes` is left empty).
std::string ReadWholeFile(const std::filesystem::path& path, std::string& bytes);
