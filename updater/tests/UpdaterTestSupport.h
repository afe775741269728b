#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Manager/CameraControlLog.h"
#include "TempFolder.h"
#include "log/CapturedSystemLog.h"

// One entry of a zip built by a test: a file (text), a folder (name ending in "/") or a link.
struct ZipEntry {
  std::string name;
  std::string text;
  bool link = false;
};

inline void WriteZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const ZipEntry& entry : entries) {
    if (entry.name.ends_with('/')) {
      zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    auto* copy = static_cast<char*>(std::malloc(entry.text.size() + 1));
    std::copy(entry.text.begin(), entry.text.end(), copy);
    zip_source_t* source = zip_source_buffer(zip, copy, entry.text.size(), 1);
    const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (entry.link)
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  zip_close(zip);
}

// The camera-control classes' lines.
class RecordingCameraLog : public CameraControlLog {
 public:
  void print(std::string_view line) override {
    std::lock_guard lock(mutex_);
    printed.emplace_back(line);
  }
  void system(std::string_view line) override {
    std::lock_guard lock(mutex_);
    systemLines.emplace_back(line);
  }
  std::mutex mutex_;
  std::vector<std::string> printed;
  std::vector<std::string> systemLines;
};

// The messages (the text after "], <function>: ") of the captured lines, with their level.
inline std::vector<std::string> LoggedMessages(const CapturedSystemLog& log) {
  std::vector<std::string> messages;
  for (const auto& [priority, line] : log.Lines()) {
    const auto close = line.find("], ");
    const auto colon = close == std::string::npos ? std::string::npos : line.find(": ", close + 3);
    messages.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return messages;
}
