#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Reads the marker file `name` at the root of `folder`. Empty when it is missing, is not a
// regular file (a link, a pipe or a folder is never followed or waited on), or cannot be read.
// At most `cap` bytes are read; a longer file gives its first `cap` bytes.
std::optional<std::string> ReadMarkerFile(const std::string& folder, const std::string& name,
                                          std::size_t cap = 4096);
