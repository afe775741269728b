#pragma once

#include <string>

#include "log/SystemLogSink.h"

// syslog(3) (journald on Debian) under the program's name, with its process id.
class SyslogSink : public SystemLogSink {
 public:
  explicit SyslogSink(std::string identity);
  ~SyslogSink() override;

  void Write(Priority priority, std::string_view line) override;

 private:
  std::string identity_;  // openlog keeps the pointer, so the text lives as long as the sink
};
