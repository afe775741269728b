#pragma once

#include <QString>
#include <QVariantMap>
#include <filesystem>
#include <optional>

namespace Corvalle_Uninstaller {

// The uninstaller's information dictionary and resource folder (where the removal scripts lie).
class BundleInfo {
 public:
  static constexpr const char* kNameKey = "CFBundleName";
  static constexpr const char* kShortVersionKey = "CFBundleShortVersionString";

  BundleInfo(QVariantMap info, std::filesystem::path resource_folder);
  // The values the build gave, and the resource folder of the installed program (beside its
  // program folder) or, run from the build tree, the build's resource folder.
  static BundleInfo main();

  // The bundle name with every "Uninstaller" removed, nothing else trimmed; empty when the name
  // is missing or not text.
  QString productName() const;
  // "Version " and the short version, when that is text.
  std::optional<QString> versionText() const;
  const std::filesystem::path& resourceFolder() const { return resourceFolder_; }

 private:
  QVariantMap info_;
  std::filesystem::path resourceFolder_;
};

// The resource folder of a program at `program`: <prefix>/<data folder>/corvalle-uninstaller
// when the program lies in <prefix>/<program folder>; else `fallback`.
std::filesystem::path ResourceFolderFor(const std::filesystem::path& program, const std::filesystem::path& bin_dir,
                                        const std::filesystem::path& data_dir, const std::filesystem::path& fallback);

}  // namespace Corvalle_Uninstaller
