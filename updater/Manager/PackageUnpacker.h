#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Bytes free for the user on the file system that holds `path`; nothing when it cannot be told.
std::optional<std::uint64_t> fileSystemFreeBytes(const std::filesystem::path& path);

// What a package may unpack to. A camera image and the audio firmware together are some tens of
// megabytes, and the camera's update volume has to hold the image.
struct UnpackLimits {
  std::uint64_t entryBytes = std::uint64_t{512} << 20;
  std::uint64_t totalBytes = std::uint64_t{1} << 30;
  // Left free on the disk after unpacking, so that the package never fills it.
  std::uint64_t reserveBytes = std::uint64_t{64} << 20;
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeSpace = fileSystemFreeBytes;
};

// Unpacks a downloaded firmware package (zip) into a folder, all or nothing: an entry with an
// absolute name, a ".." step or a link, an unreadable entry, a write that fails, an entry or a
// whole beyond the limits, too little room on the disk (all checked on the sizes the archive
// declares before anything is written), or an entry that unpacks to more than it declares
// refuses the whole package, and the folder is removed again. Answers an empty text on success,
// else the reason. The folder must not exist yet.
std::string unpackPackage(const std::filesystem::path& archive, const std::filesystem::path& folder,
                          const UnpackLimits& limits = {});

// The "fw_file" folder directly inside `folder` or one folder further down (the last one found
// in listing order), or an empty text when neither depth holds one. `print` gets the listing.
std::string findFirmwareFolder(const std::filesystem::path& folder,
                               const std::function<void(const std::string&)>& print = {});
