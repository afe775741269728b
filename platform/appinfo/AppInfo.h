#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What a program knows about itself: the bundle texts any of which may be empty, and the folder
// its bundled resource files live in. Programs build theirs from CMake values; tests build one
// with whatever values they need.
struct AppInfo {
  std::string bundleName;      // "CFBundleName": names the installed-settings folder
  std::string shortVersion;    // "CFBundleShortVersionString"
  std::string executableName;  // "CFBundleExecutable"
  std::filesystem::path resourceDir;

  // The bundled resource "<name>.<type>", or an empty path when there is no such file.
  std::filesystem::path Resource(std::string_view name, std::string_view type) const;

  // A program's resource folder: the override variable when it names a folder, else
  // <folder of the running executable>/../share/<shareFolder> when that exists, else fallback
  // (the build tree's copy).
  static std::filesystem::path LocateResourceDir(const char* overrideVariable, std::string_view shareFolder,
                                                 const std::filesystem::path& fallback);
};
