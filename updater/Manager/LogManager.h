#pragma once

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "log/SystemLogSink.h"

// The updater's logger: one system-log line per message,
// "[UVCTest][<Level>] [<file name>:<line>], <function>: <message>". The message is plain text (a
// "%" is written as it stands). Keeps no state; safe from any thread.
class LogManager {
 public:
  explicit LogManager(std::shared_ptr<SystemLogSink> sink);

  // The process's logger on syslog, made on first use.
  static LogManager& shared();

  // `function` names the caller as the flow's texts want it ("connectCamera(forDownload:completed:)");
  // left empty, the compiler's name of the calling function is used.
  void info(std::string_view message, std::string_view function = {},
            std::source_location where = std::source_location::current()) const;
  void error(std::string_view message, std::string_view function = {},
             std::source_location where = std::source_location::current()) const;
  void debug(std::string_view message, std::string_view function = {},
             std::source_location where = std::source_location::current()) const;

  // A line written to the system log exactly as given.
  void system(std::string_view line) const;

  // The composed line (without the system log's own stamp).
  static std::string composeLine(std::string_view level, std::string_view message, std::string_view function,
                                 const std::source_location& where);

 private:
  void write(SystemLogSink::Priority priority, std::string_view level, std::string_view message,
             std::string_view function, const std::source_location& where) const;
  std::shared_ptr<SystemLogSink> sink_;
};
