#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Replaces a file's contents so that a reader sees either the old file or the whole new one:
// the bytes go to an unnamed temporary file beside it, are flushed to disk, then named and
// renamed over it, so a writer killed on the way leaves no temporary file (a named one that an
// earlier writer left, more than a minute old, goes at the next write of the same file). The
// file keeps its mode (a new one gets 0666 less the umask). A path that is a symbolic link is
// written through: the link stays and its target is replaced (made when missing). On any
// failure the old file is untouched and the answer is the reason; success answers an empty
// text. The folder must exist.
std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file as bytes, or the reason it could not be read (then `bytes` is left empty).
std::string ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Moves a file that could not be read as what it should hold to "<path>.damaged" (replacing an
// earlier one), so its bytes are kept while a sound file takes its place. Answers the reason
// when it could not, else an empty text; `keptAs` is the new path (empty on failure).
std::string KeepDamagedFile(const std::filesystem::path& path, std::filesystem::path& keptAs);
