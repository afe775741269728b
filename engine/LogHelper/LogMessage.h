#pragma once

#include <sstream>
#include <string>

#include "KetrelExport.h"
#include "LogSink.h"

// One engine log line: "[tag][SEVERITY][function][line]message\n", emitted when the object is
// destroyed, to standard output when the severity reaches the threshold and to the registered
// sink always.
class KETREL_EXPORT LogMessage {
 public:
  LogMessage(const char* file, const char* function, int line, LoggingSeverity severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return stream_; }

  static void SetLoggingTag(const char* tag);
  static std::string LoggingTag();
  static void LogToDebug(LoggingSeverity min_severity);
  static LoggingSeverity MinDebugSeverity();
  static void AddLogSink(LogSink* sink);
  static LogSink* GetCurrentLogSink();
  // Writes to standard output whatever the threshold.
  static void OutputToDebug(const std::string& text, LoggingSeverity severity);
  // Seconds since the library was loaded.
  static double DiffTime();

 private:
  std::ostringstream stream_;
  LoggingSeverity severity_;
};

KETREL_EXPORT const char* SeverityName(LoggingSeverity severity);
// Pointer just past the last '/' or '\\', or the path itself when it has neither.
KETREL_EXPORT const char* FilenameFromPath(const char* path);

#define KETREL_LOG(sev) LogMessage(__FILE__, __func__, __LINE__, LS_##sev).stream()
