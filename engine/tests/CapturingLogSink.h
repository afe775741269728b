/*
 * Keeps log lines with their severities in arrival order so that tests can inspect them
 * afterwards; one mutex guards the list for writers and readers.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LogSink.h"

// Collects every line the engine logs; safe to call from several threads.
class CapturingLogSink : public LogSink {
 public:
  void OnLogLine(const char* text, LoggingSeverity severity) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text, severity);
  }
  std::vector<std::pair<std::string, LoggingSeverity>> Lines() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so callers can walk it while logging continues.
    return lines_;
  }
  bool Contains(const std::string& needle) const {
    std::lock_guard lock(mutex_);
    for (const auto& [line, severity] : lines_)
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, LoggingSeverity>> lines_;
};
