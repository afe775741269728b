#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Unpacks a downloaded firmware package (zip) into a folder, all or nothing: an entry with an
// absolute name, a ".." step or a link, an unreadable entry, or a write that fails refuses the
// whole package, and the folder is removed again. Answers an empty text on success, else the
// reason. The folder must not exist yet.
std::string unpackPackage(const std::filesystem::path& archive, const std::filesystem::path& folder);

// The "fw_file" folder directly inside `folder` or one folder further down (the last one found
// in listing order), or an empty text when neither depth holds one. `print` gets the listing.
std::string findFirmwareFolder(const std::filesystem::path& folder,
                               const std::function<void(const std::string&)>& print = {});
