#pragma once

// Severities of engine log lines. Values outside 0..5 print as "UNKNOWN".
enum LoggingSeverity : int {
  LS_SENSITIVE = 0,
  LS_VERBOSE = 1,
  LS_INFO = 2,
  LS_WARNING = 3,
  LS_ERROR = 4,
  LS_NONE = 5,
};

// Implemented by the host to receive every engine log line, whatever its severity. Called on
// the logging thread, possibly from several threads at once: implementations must be
// thread-safe. `text` is the whole line with its prefix and trailing newline, valid only
// during the call.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void OnLogLine(const char* text, LoggingSeverity severity) = 0;
};
