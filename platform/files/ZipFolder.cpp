#include "files/ZipFolder.h"

#include <zip.h>

#include <system_error>

namespace {

std::string ArchiveError(zip_t* archive) { return zip_strerror(archive); }

}  // namespace

std::string ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archivePath) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return "\"" + folder.string() + "\" is not a folder";
  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, code);
    std::string reason = zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return reason;
  }
  auto fail = [&](std::string reason) {
    zip_discard(archive);
    std::filesystem::remove(archivePath, error);
    return reason;
  };
  const std::string root = folder.filename().empty() ? folder.parent_path().filename().string()
                                                      : folder.filename().string();
  if (zip_dir_add(archive, root.c_str(), ZIP_FL_ENC_UTF_8) < 0) return fail(ArchiveError(archive));

  auto options = std::filesystem::directory_options::none;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, options, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const auto& entry = *it;
    std::string name = root + "/" + entry.path().lexically_relative(folder).generic_string();
    if (entry.is_symlink(error)) continue;
    if (entry.is_directory(error)) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) return fail(ArchiveError(archive));
    } else if (entry.is_regular_file(error)) {
      zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
      if (source == nullptr) return fail(ArchiveError(archive));
      if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return fail(ArchiveError(archive));
      }
    }
  }
  if (error) return fail("cannot list \"" + folder.string() + "\": " + error.message());
  if (zip_close(archive) != 0) return fail(ArchiveError(archive));
  return {};
}
