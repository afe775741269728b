/*
 * Finds the model folder from an environment variable or, when that is unset or empty, from the
 * place of the loaded library; returns an empty string when neither is known.
 */
#include "ObjectDetector/ModelLocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

std::string ModelDirectory() {
  if (const char* folder = std::getenv(kModelDirectoryVariable); folder != nullptr && folder[0] != '\0') {
    return folder;
  }
  Dl_info info{};
  // Any address inside this library names the file it was loaded from.
  if (dladdr(reinterpret_cast<void*>(&ModelDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  // Symbolic links are resolved first, so ".." starts from the library's real folder.
  std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) library = info.dli_fname;
  return (library.parent_path() / ".." / "share" / "corvalle" / "models").lexically_normal().string();
}
