/*
 * Resolves a path once, then judges the file and each folder up to the root by the same ownership
 * and mode rules. The first entry that fails ends the check, and its reason becomes the verdict.
 * The reader is held by reference and must outlive the check.
 */
#include "auth/RootOwnedFileCheck.h"

#include <sys/stat.h>

namespace {

TrustVerdict Refuse(std::string reason) { return {false, {}, std::move(reason)}; }

// Empty when the entry passes; else why it does not.
std::string Problem(const std::filesystem::path& path, const std::optional<FileStatus>& status,
                    FileStatus::Kind expected) {
  const std::string name = path.string();
  if (!status) return name + " cannot be read";
  // The path was already resolved, so a link here means the entry was replaced in between.
  if (status->kind == FileStatus::Kind::kSymlink) return name + " changed into a link while being checked";
  if (status->kind != expected) {
    return name + (expected == FileStatus::Kind::kRegular ? " is not a regular file" : " is not a folder");
  }
  if (status->owner != 0) return name + " is owned by user " + std::to_string(status->owner) + ", not by root";
  // Mode 0755 passes, 0775 does not; a sticky folder such as 01777 fails too.
  if ((status->mode & (S_IWGRP | S_IWOTH)) != 0) return name + " can be changed by users other than root";
  return {};
}

}  // namespace

RootOwnedFileCheck::RootOwnedFileCheck(const FileStatusReader& reader) : reader_(reader) {}

TrustVerdict RootOwnedFileCheck::Check(const std::filesystem::path& path) const {
  if (path.empty() || path.is_relative()) return Refuse("\"" + path.string() + "\" is not an absolute path");
  const std::optional<std::filesystem::path> real = reader_.RealPath(path);
  if (!real) return Refuse(path.string() + " does not exist");

  if (std::string problem = Problem(*real, reader_.Status(*real), FileStatus::Kind::kRegular); !problem.empty()) {
    return Refuse(std::move(problem));
  }
  // For /usr/bin/tool this visits /usr/bin, /usr and /.
  for (std::filesystem::path folder = real->parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (std::string problem = Problem(folder, reader_.Status(folder), FileStatus::Kind::kDirectory);
        !problem.empty()) {
      return Refuse(std::move(problem));
    }
    // The parent of "/" is "/" again, so without this break the loop would not end.
    if (folder == folder.root_path()) break;
  }
  return {true, *real, {}};
}
