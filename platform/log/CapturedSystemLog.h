/*
 * Collects log lines in memory under one mutex, so threads may write while a test reads.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "log/SystemLogSink.h"

// Test double: keeps every line it is given.
class CapturedSystemLog : public SystemLogSink {
 public:
  void Write(Priority priority, std::string_view line) override {
    std::lock_guard lock(mutex_);
    // The view may end with the call, so the text is copied.
    lines_.emplace_back(priority, std::string(line));
  }
  std::vector<std::pair<Priority, std::string>> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<Priority, std::string>> lines_;
};
