/*
 * Serves values from a cached copy of a JSON file, falling back to the registered defaults. Each
 * access takes mutex_ and goes through LoadLocked, which compares the file's stamp with the cached
 * one and reads again when they differ. Changes are made in a copy of the object, written out
 * whole by StoreLocked, and the cache is then dropped so that the next access reads what is really
 * on disk.
 */
#include "defaults/JsonUserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/AtomicFile.h"

JsonUserDefaults::JsonUserDefaults(std::filesystem::path file, Report report)
    : file_(std::move(file)), report_(std::move(report)) {}

namespace {

std::int64_t ModifiedNs(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

JsonUserDefaults::Stamp JsonUserDefaults::StatFile() const {
  struct stat info {};
  if (::stat(file_.c_str(), &info) != 0) return {};
  return {true, info.st_dev, info.st_ino, info.st_size, ModifiedNs(info)};
}

// Runs with mutex_ held, as does the report in StoreLocked, so report_ must not call back into
// this object: the mutex is not recursive.
void JsonUserDefaults::Damaged(const std::string& reason) const {
  std::filesystem::path keptAs;
  const std::string kept = KeepDamagedFile(file_, keptAs);
  if (report_) {
    report_("User defaults \"" + file_.string() + "\" are damaged (" + reason + "): " +
            (kept.empty() ? "its bytes are kept in \"" + keptAs.string() + "\"" : kept) + "; starting empty");
  }
}

// The caller holds mutex_ and must not use the returned reference after releasing it, as another
// load replaces stored_.
const nlohmann::json& JsonUserDefaults::LoadLocked() const {
  if (loaded_ && StatFile() == stamp_) return stored_;
  stored_ = nlohmann::json::object();
  // The stamp comes from the descriptor the bytes are read from, so it describes those bytes.
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file is cached as empty: its blank stamp equals what StatFile returns until the file
  // appears. Other failures leave loaded_ false.
  const bool missing = fd < 0 && errno == ENOENT;
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    // Missing reads as empty; unreadable too, tried again at the next access.
    stamp_ = {};
    loaded_ = missing;
    return stored_;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    ::close(fd);
    Damaged(std::to_string(info.st_size) + " bytes, more than " + std::to_string(kMaxFileBytes));
  } else {
    std::string bytes;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
      // The file can grow after fstat, so the limit is checked again while reading; this stops at
      // most one buffer beyond it.
      if (bytes.size() > kMaxFileBytes) break;
    }
    ::close(fd);
    auto parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // Tested before the parse result, as text cut off by the limit would otherwise be reported as
    // not JSON.
    if (bytes.size() > kMaxFileBytes) {
      Damaged("more than " + std::to_string(kMaxFileBytes) + " bytes");
    } else if (parsed.is_object()) {
      stored_ = std::move(parsed);
      stamp_ = {true, info.st_dev, info.st_ino, info.st_size, ModifiedNs(info)};
      loaded_ = true;
      return stored_;
    } else {
      Damaged(parsed.is_discarded() ? "not JSON" : "not a JSON object");
    }
  }
  // Moved aside, the file is gone; left in place, it is not reported again until it changes.
  stamp_ = StatFile();
  loaded_ = true;
  return stored_;
}

void JsonUserDefaults::StoreLocked(const nlohmann::json& object) {
  std::error_code error;
  // This error is not looked at; the result of the write alone decides lastError_.
  std::filesystem::create_directories(file_.parent_path(), error);
  lastError_ = WriteFileAtomically(file_, object.dump());
  if (!lastError_.empty() && report_) report_("User defaults could not be saved to \"" + file_.string() + "\": " + lastError_);
  // Read back at the next access: what another process wrote meanwhile is seen too.
  loaded_ = false;
}

std::optional<nlohmann::json> JsonUserDefaults::Value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const nlohmann::json& stored = LoadLocked();
  // A stored value wins over a registered one, even when it is JSON null.
  if (auto it = stored.find(std::string(key)); it != stored.end()) return *it;
  if (auto it = registered_.find(std::string(key)); it != registered_.end()) return *it;
  return std::nullopt;
}

void JsonUserDefaults::SetValue(std::string_view key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  nlohmann::json stored = LoadLocked();
  stored[std::string(key)] = std::move(value);
  StoreLocked(stored);
}

void JsonUserDefaults::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  nlohmann::json stored = LoadLocked();
  // Nothing was stored under the key, so the file is not rewritten; a registered default stays.
  if (stored.erase(std::string(key)) == 0) return;
  StoreLocked(stored);
}

std::vector<std::string> JsonUserDefaults::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [key, value] : LoadLocked().items()) keys.push_back(key);
  return keys;
}

void JsonUserDefaults::RegisterDefaults(const nlohmann::json& defaults) {
  if (!defaults.is_object()) return;
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : defaults.items()) registered_[key] = value;
}

std::string JsonUserDefaults::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}
