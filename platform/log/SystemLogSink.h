#pragma once

#include <string_view>

// The system log. Lines are plain text: they are never read as a format.
class SystemLogSink {
 public:
  enum class Priority { kInfo, kWarning, kError };

  virtual ~SystemLogSink() = default;
  // Safe from any thread.
  virtual void Write(Priority priority, std::string_view line) = 0;
};
