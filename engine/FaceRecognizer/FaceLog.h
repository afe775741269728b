#pragma once

// printf-style engine log line, formatted into the usual 1024-byte buffer and logged under the
// calling function's name.

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

#define KETREL_LOGF(sev, ...)                                        \
  do {                                                               \
    char ketrel_log_buffer_[kLogBufferSize];                         \
    GenerateDebugLogString(ketrel_log_buffer_, kLogBufferSize, __VA_ARGS__); \
    KETREL_LOG(sev) << ketrel_log_buffer_;                           \
  } while (0)
