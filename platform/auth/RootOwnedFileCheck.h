#pragma once

#include <filesystem>
#include <string>

#include "auth/FileStatusReader.h"

// The answer of RootOwnedFileCheck: trusted with the resolved path to run, or refused with a
// reason a user can read.
struct TrustVerdict {
  bool trusted = false;
  std::filesystem::path real_path;  // set when trusted
  std::string reason;               // set when refused
};

// Decides whether a file may be handed to a tool that runs with administrator rights. It may
// only when the file, after every link is resolved, is a regular file owned by root and writable
// by neither its group nor others, and every folder above it is owned by root and writable by
// neither group nor others (otherwise someone else could swap the file after the check).
// Relative paths are refused. Reads nothing but the injected reader.
class RootOwnedFileCheck {
 public:
  explicit RootOwnedFileCheck(const FileStatusReader& reader);

  TrustVerdict Check(const std::filesystem::path& path) const;

 private:
  const FileStatusReader& reader_;
};
