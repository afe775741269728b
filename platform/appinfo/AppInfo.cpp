#include "appinfo/AppInfo.h"

#include <cstdlib>
#include <system_error>

std::filesystem::path AppInfo::Resource(std::string_view name, std::string_view type) const {
  if (resourceDir.empty() || name.empty()) return {};
  std::string file(name);
  if (!type.empty()) file += "." + std::string(type);
  std::filesystem::path candidate = resourceDir / file;
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error)) return {};
  return candidate;
}

std::filesystem::path AppInfo::LocateResourceDir(const char* overrideVariable, std::string_view shareFolder,
                                                 const std::filesystem::path& fallback) {
  std::error_code error;
  if (overrideVariable != nullptr) {
    if (const char* value = std::getenv(overrideVariable); value != nullptr && value[0] == '/') {
      if (std::filesystem::is_directory(value, error)) return value;
    }
  }
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed = exe.parent_path().parent_path() / "share" / std::string(shareFolder);
    if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
  }
  return fallback;
}
