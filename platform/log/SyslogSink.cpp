/*
 * Passes lines to syslog(3), whose identity and connection belong to the whole process: opened
 * with the sink, closed with it.
 */
#include "log/SyslogSink.h"

#include <syslog.h>

#include <utility>

SyslogSink::SyslogSink(std::string identity) : identity_(std::move(identity)) {
  ::openlog(identity_.c_str(), LOG_PID, LOG_USER);
}

SyslogSink::~SyslogSink() { ::closelog(); }

// The precision bounds the view, which need not end in a null.
void SyslogSink::Write(Priority priority, std::string_view line) {
  int level = priority == Priority::kError ? LOG_ERR : priority == Priority::kWarning ? LOG_WARNING : LOG_INFO;
  ::syslog(level, "%.*s", static_cast<int>(line.size()), line.data());
}
