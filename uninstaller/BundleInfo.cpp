/*
 * Answers the product name and version from a dictionary of variants, and works out the resource
 * folder from where the running program lies. main() supplies the build's values for both;
 * ResourceFolderFor() works on the path text alone and does not look at the disk.
 */
#include "BundleInfo.h"

#include <system_error>

#include "UninstallerBuildInfo.h"

namespace Corvalle_Uninstaller {

BundleInfo::BundleInfo(QVariantMap info, std::filesystem::path resource_folder)
    : info_(std::move(info)), resourceFolder_(std::move(resource_folder)) {}

BundleInfo BundleInfo::main() {
  std::error_code ec;
  // When the link cannot be read the path is empty, which ResourceFolderFor() answers with the
  // fallback.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return BundleInfo({{kNameKey, QString(kBuildBundleName)}, {kShortVersionKey, QString(kBuildVersion)}},
                    ResourceFolderFor(program, kBuildBinDir, kBuildDataDir, kBuildResourceFolder));
}

QString BundleInfo::productName() const {
  const QVariant name = info_.value(kNameKey);
  // A missing key gives an invalid variant and fails here too; a number is refused rather than
  // converted.
  if (name.metaType().id() != QMetaType::QString) return {};
  return name.toString().remove(QStringLiteral("Uninstaller"));
}

std::optional<QString> BundleInfo::versionText() const {
  const QVariant version = info_.value(kShortVersionKey);
  if (version.metaType().id() != QMetaType::QString) return std::nullopt;
  return QStringLiteral("Version ") + version.toString();
}

std::filesystem::path ResourceFolderFor(const std::filesystem::path& program, const std::filesystem::path& bin_dir,
                                        const std::filesystem::path& data_dir, const std::filesystem::path& fallback) {
  const std::filesystem::path folder = program.parent_path().lexically_normal();
  if (program.empty() || !folder.is_absolute()) return fallback;
  std::filesystem::path prefix;
  if (bin_dir.is_absolute()) {
    if (folder != bin_dir.lexically_normal()) return fallback;
  } else {
    // Strip the program folder's components from the end of the program's folder.
    const std::filesystem::path bin = bin_dir.lexically_normal();
    std::vector<std::filesystem::path> parts(bin.begin(), bin.end());
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    prefix = folder;
    // With "bin" and a program in /opt/x/bin the prefix becomes /opt/x, and a data folder "share"
    // then gives /opt/x/share/corvalle-uninstaller. One differing component means the program is
    // not installed there.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      if (prefix.filename() != *part) return fallback;
      prefix = prefix.parent_path();
    }
  }
  const std::filesystem::path data = data_dir.is_absolute() ? data_dir : prefix / data_dir;
  return (data / "corvalle-uninstaller").lexically_normal();
}

}  // namespace Corvalle_Uninstaller
