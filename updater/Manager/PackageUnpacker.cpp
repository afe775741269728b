#include "Manager/PackageUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's path below the folder, or an empty path when it would leave it.
std::filesystem::path safeRelativePath(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return {};
  const std::filesystem::path path(name);
  for (const auto& part : path) {
    if (part == "..") return {};
  }
  return path.lexically_normal();
}

bool isLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// The entry's written bytes may not pass `allowed` (what it declares, within the limits).
std::string writeEntry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target, zip_uint64_t allowed) {
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return std::string("cannot read entry: ") + zip_strerror(archive);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + target.string();
  std::vector<char> buffer(1 << 16);
  std::string error;
  zip_uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (got < 0) {
      error = std::string("cannot read entry: ") + zip_file_strerror(entry.get());
      break;
    }
    if (got == 0) break;
    written += static_cast<zip_uint64_t>(got);
    if (written > allowed) {
      error = "refused entry that unpacks to more than it declares: " + target.filename().string();
      break;
    }
    for (zip_int64_t done = 0; done < got;) {
      const ssize_t wrote = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (wrote <= 0) {
        error = "cannot write " + target.string();
        break;
      }
      done += wrote;
    }
    if (!error.empty()) break;
  }
  if (::close(fd) != 0 && error.empty()) error = "cannot write " + target.string();
  return error;
}

// The declared sizes against the limits and the room on the disk, before anything is written.
std::string checkSizes(zip_t* archive, const std::filesystem::path& folder, const UnpackLimits& limits,
                       std::vector<zip_uint64_t>& sizes) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return "an entry does not declare its size";
    const std::string name = (stat.valid & ZIP_STAT_NAME) ? stat.name : "";
    if (stat.size > limits.entryBytes)
      return "refused entry of " + std::to_string(stat.size) + " bytes, more than " +
             std::to_string(limits.entryBytes) + ": " + name;
    total += stat.size;
    if (total > limits.totalBytes)
      return "refused package that unpacks to more than " + std::to_string(limits.totalBytes) + " bytes in all";
    sizes.push_back(stat.size);
  }
  // The folder is made later: its nearest existing folder tells the file system.
  std::filesystem::path probe = folder;
  std::error_code missing;
  while (!std::filesystem::exists(probe, missing) && probe.has_relative_path()) probe = probe.parent_path();
  const std::optional<std::uint64_t> free = limits.freeSpace ? limits.freeSpace(probe) : std::nullopt;
  if (!free) return "cannot tell the room left for " + folder.string();
  if (total + limits.reserveBytes > *free)
    return "not enough room to unpack " + std::to_string(total) + " bytes (" + std::to_string(*free) + " free, " +
           std::to_string(limits.reserveBytes) + " kept free)";
  return {};
}

std::string unpackInto(zip_t* archive, const std::filesystem::path& folder, const std::vector<zip_uint64_t>& sizes) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive, index, 0);
    if (!raw) return "unreadable entry name";
    const std::string name = raw;
    const std::filesystem::path relative = safeRelativePath(name);
    if (relative.empty()) return "refused entry leaving the folder: " + name;
    if (isLink(archive, index)) return "refused link entry: " + name;
    const std::filesystem::path target = folder / relative;
    std::error_code error;
    if (name.back() == '/') {
      std::filesystem::create_directories(target, error);
      if (error) return "cannot create " + target.string();
      continue;
    }
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return "cannot create " + target.parent_path().string();
    // An entry of the same name again replaces the earlier one.
    std::filesystem::remove(target, error);
    if (std::string failed = writeEntry(archive, index, target, sizes[index]); !failed.empty()) return failed;
  }
  return {};
}

}  // namespace

std::optional<std::uint64_t> fileSystemFreeBytes(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string unpackPackage(const std::filesystem::path& archivePath, const std::filesystem::path& folder,
                          const UnpackLimits& limits) {
  int code = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string reason = std::string("not a readable zip archive: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return reason;
  }
  std::vector<zip_uint64_t> sizes;
  if (std::string refused = checkSizes(archive.get(), folder.parent_path(), limits, sizes); !refused.empty())
    return refused;
  std::error_code error;
  if (!std::filesystem::create_directories(folder, error)) return "cannot create " + folder.string();
  std::string failed = unpackInto(archive.get(), folder, sizes);
  if (!failed.empty()) std::filesystem::remove_all(folder, error);
  return failed;
}

std::string findFirmwareFolder(const std::filesystem::path& folder, const std::function<void(const std::string&)>& print) {
  auto say = [&print](const std::string& line) {
    if (print) print(line);
  };
  std::error_code error;
  std::vector<std::filesystem::directory_entry> items;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    items.push_back(*it);
  if (error) return {};
  // Name order, so that which of several matches wins does not depend on the file system.
  std::sort(items.begin(), items.end());
  say("items count:" + std::to_string(items.size()));
  std::string result;
  const auto isFolder = [](const std::filesystem::directory_entry& entry) {
    std::error_code ignored;
    return entry.is_directory(ignored) && !entry.is_symlink(ignored);
  };
  for (const auto& item : items) {
    const std::string name = item.path().filename().string();
    say("item:" + name);
    if (name == "fw_file") {
      if (isFolder(item)) result = (folder / "fw_file").string();
      continue;
    }
    if (!isFolder(item)) continue;
    std::vector<std::filesystem::directory_entry> subItems;
    for (std::filesystem::directory_iterator it(item.path(), error), end; !error && it != end; it.increment(error))
      subItems.push_back(*it);
    if (error) {
      error.clear();
      continue;
    }
    std::sort(subItems.begin(), subItems.end());
    say("subItems count:" + std::to_string(subItems.size()));
    for (const auto& sub : subItems) {
      const std::string subName = sub.path().filename().string();
      say("subItem:" + subName);
      if (subName == "fw_file" && isFolder(sub)) result = (folder / name / "fw_file").string();
    }
  }
  return result;
}
