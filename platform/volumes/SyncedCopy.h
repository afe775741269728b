#pragma once

#include <string>

// Copies `source` to `destination` (which must not exist yet) and flushes the copy and its
// folder to the device before answering. On failure nothing is left at `destination`.
bool CopyFileSynced(const std::string& source, const std::string& destination);
