#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "defaults/UserDefaults.h"

// User defaults kept in one JSON object file (the program's defaults.json). The file is read
// again only when a stat shows it changed, so values another process wrote are seen without
// reading it on every access; each change rewrites it atomically. A missing file reads as
// empty. A file that is not a JSON object, or is larger than kMaxFileBytes, is damaged: its
// bytes are kept in "<file>.damaged", `report` hears of it, and it reads as empty. A change that
// cannot be written keeps nothing; `report` hears of it and LastError() tells why.
class JsonUserDefaults : public UserDefaults {
 public:
  using Report = std::function<void(std::string_view message)>;
  // A few dozen small values take a few kilobytes; a file beyond this is not ours.
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  explicit JsonUserDefaults(std::filesystem::path file, Report report = {});

  std::optional<nlohmann::json> Value(std::string_view key) const override;
  void SetValue(std::string_view key, nlohmann::json value) override;
  void Remove(std::string_view key) override;
  std::vector<std::string> Keys() const override;
  void RegisterDefaults(const nlohmann::json& defaults) override;

  // Why the last change was not stored; empty after a stored one.
  std::string LastError() const;

 private:
  // What identifies one version of the file: a rewrite (a rename) changes the inode at least.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp StatFile() const;
  const nlohmann::json& LoadLocked() const;
  void Damaged(const std::string& reason) const;
  void StoreLocked(const nlohmann::json& object);

  const std::filesystem::path file_;
  const Report report_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable Stamp stamp_;
  mutable nlohmann::json stored_ = nlohmann::json::object();
  nlohmann::json registered_ = nlohmann::json::object();
  std::string lastError_;
};
