#pragma once

#include "RelayLog.h"

// Writes each line to syslog(3) at LOG_INFO, as the line's text (never as a format).
class SyslogRelayLog : public RelayLog {
 public:
  SyslogRelayLog();
  ~SyslogRelayLog() override;
  void write(const std::string& line) override;
};
