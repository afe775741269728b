#pragma once

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

// Formats one detector log line into the usual 1024-byte buffer and logs it.
#define DETECTOR_LOG(sev, ...)                                           \
  do {                                                                   \
    char detector_log_buffer_[kLogBufferSize];                           \
    GenerateDebugLogString(detector_log_buffer_, kLogBufferSize, __VA_ARGS__); \
    KETREL_LOG(sev) << detector_log_buffer_;                             \
  } while (0)
