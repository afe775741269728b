/*
 * Builds a log line in a stream while the LogMessage lives and sends it out in the destructor.
 * Tag, threshold and sink are process-wide and read through atomics, so lines can be written on
 * several threads while a setting changes. The threshold governs standard output only; the sink
 * gets every line.
 */
#include "LogHelper/LogMessage.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <forward_list>
#include <mutex>

namespace {

// Tags are kept for the life of the process so that a reader holding the old pointer never
// sees freed or half-written text.
class TagStore {
 public:
  // Intern runs here before the constructor body, which works because mutex_ and tags_ are
  // declared ahead of current_.
  TagStore() : current_(&Intern("tw_utility")) {}
  // A null tag becomes an empty one. The release store pairs with the acquire in Get, so a reader
  // sees the finished string.
  void Set(const char* tag) { current_.store(&Intern(tag ? tag : ""), std::memory_order_release); }
  const std::string& Get() const { return *current_.load(std::memory_order_acquire); }

 private:
  const std::string& Intern(const char* tag) {
    std::lock_guard lock(mutex_);
    // List nodes never move, so the returned reference stays valid as more tags are added.
    return tags_.emplace_front(tag);
  }
  std::mutex mutex_;
  std::forward_list<std::string> tags_;
  std::atomic<const std::string*> current_;
};

// Built on first use, so logging during static initialisation finds a ready store.
TagStore& Tags() {
  static TagStore store;
  return store;
}

// With LS_NONE (5) as the start value, even an ERROR line (4) stays off standard output until
// LogToDebug lowers it.
std::atomic<int> g_min_sev{LS_NONE};
std::atomic<LogSink*> g_sink{nullptr};
const std::chrono::system_clock::time_point g_start_time = std::chrono::system_clock::now();

void WriteToStdout(const std::string& text) {
  // One fwrite per line keeps lines from different threads whole.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

LogMessage::LogMessage(const char* /*file*/, const char* function, int line, LoggingSeverity severity)
    : severity_(severity) {
  stream_ << '[' << Tags().Get() << "][" << SeverityName(severity) << "][" << (function ? function : "")
          << "][" << line << ']';
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  const std::string text = stream_.str();
  if (static_cast<int>(severity_) >= g_min_sev.load(std::memory_order_relaxed)) WriteToStdout(text);
  if (LogSink* sink = g_sink.load(std::memory_order_acquire)) sink->OnLogLine(text.c_str(), severity_);
}

void LogMessage::SetLoggingTag(const char* tag) { Tags().Set(tag); }
std::string LogMessage::LoggingTag() { return Tags().Get(); }
void LogMessage::LogToDebug(LoggingSeverity min_severity) { g_min_sev.store(min_severity); }
LoggingSeverity LogMessage::MinDebugSeverity() { return static_cast<LoggingSeverity>(g_min_sev.load()); }
// There is one slot: a second sink replaces the first, and null ends forwarding. The sink is not
// owned.
void LogMessage::AddLogSink(LogSink* sink) { g_sink.store(sink, std::memory_order_release); }
LogSink* LogMessage::GetCurrentLogSink() { return g_sink.load(std::memory_order_acquire); }
void LogMessage::OutputToDebug(const std::string& text, LoggingSeverity) { WriteToStdout(text); }

double LogMessage::DiffTime() {
  const auto elapsed = std::chrono::system_clock::now() - g_start_time;
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) / 1000000.0;
}

const char* SeverityName(LoggingSeverity severity) {
  // Switching on the int lets values outside the enum reach the default.
  switch (static_cast<int>(severity)) {
    case LS_SENSITIVE: return "SENSITIVE";
    case LS_VERBOSE: return "VERBOSE";
    case LS_INFO: return "INFO";
    case LS_WARNING: return "WARNING";
    case LS_ERROR: return "ERROR";
    case LS_NONE: return "NONE";
    default: return "UNKNOWN";
  }
}

const char* FilenameFromPath(const char* path) {
  if (!path) return path;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}
