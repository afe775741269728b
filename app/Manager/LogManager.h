#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "appinfo/AppInfo.h"
#include "log/SystemLogSink.h"
#include "paths/PathResolver.h"
#include "system/SystemInfo.h"

// The application's one logger, safe from any thread. One file per start day in
// <state>/<bundle name>/log ("yyyy_MM_dd.log", kept after midnight), each line stamped with the
// local time. Levels and where their lines go:
//   debug   file + standard output      info, warning, error   file + system log
//   verbose standard output only
// A line is "[Level] [file.cpp:12], function: message"; the file adds "yyyy_MM_dd HH:mm:ss "
// in front. Messages are text, never formats. Entries of the log folder older than three days
// go at creation. A log file deleted while running is created again (without the header). With
// no log folder (no state folder or bundle name) lines reach only the other outputs.
class LogManager {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr std::chrono::seconds kCleanupAge{259200};

  LogManager(const AppInfo& app, const PathResolver& paths, const SystemInfo& system, SystemLogSink& systemLog,
             std::FILE* console, WallClock now);
  ~LogManager();
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;

  // The process's logger on the real folders, standard output and syslog; made on first use.
  static LogManager& shared();

  void debug(std::string_view message, std::source_location where = std::source_location::current());
  void info(std::string_view message, std::source_location where = std::source_location::current());
  void warning(std::string_view message, std::source_location where = std::source_location::current());
  void error(std::string_view message, std::source_location where = std::source_location::current());
  void verbose(std::string_view message, std::source_location where = std::source_location::current());

  // Packs the log folder into "<executable>.zip" beside it and answers the archive's path; on
  // failure writes "Something went wrong" to the log file and answers nothing.
  std::optional<std::filesystem::path> zipLogFiles();

  // Empty when the logger has no file.
  const std::filesystem::path& logFilePath() const { return logFilePath_; }
  const std::filesystem::path& logFolder() const { return logFolder_; }

  // The line as the outputs receive it, before any time stamp.
  static std::string compose(std::string_view prefix, std::string_view message, const std::source_location& where);
  // "yyyy_MM_dd HH:mm:ss" of a moment in local time.
  static std::string timeStamp(std::chrono::system_clock::time_point moment);

 private:
  void log(std::string_view message, std::string_view prefix, SystemLogSink::Priority priority,
           const std::source_location& where);
  void cleanupOldFiles();
  void writeHeader(const AppInfo& app, const SystemInfo& system);
  void write(std::string_view text);
  void writeLine(std::string_view text, std::FILE* stream);
  void print(std::string_view line);

  SystemLogSink& systemLog_;
  std::FILE* const console_;
  const WallClock now_;
  const std::string archiveName_;
  std::filesystem::path logFolder_;
  std::filesystem::path archiveFolder_;
  std::filesystem::path logFilePath_;
  std::mutex fileMutex_;
  std::FILE* filePointer_ = nullptr;
  std::mutex consoleMutex_;
};
