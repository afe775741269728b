/*
 * Holds the process-wide syslog connection open for the object's lifetime and writes through it.
 */
#include "SyslogRelayLog.h"

#include <syslog.h>

SyslogRelayLog::SyslogRelayLog() { ::openlog("tarrowin-assistant", LOG_PID, LOG_USER); }

SyslogRelayLog::~SyslogRelayLog() { ::closelog(); }

void SyslogRelayLog::write(const std::string& line) { ::syslog(LOG_INFO, "%s", line.c_str()); }
