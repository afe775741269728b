#pragma once

#include "KetrelExport.h"

// Formats into `buffer`, writing at most buffer_size - 2 characters plus the terminating zero.
// False (with a WARNING line) when formatting fails or the text had to be cut; the buffer always
// holds the possibly cut text.
KETREL_EXPORT bool GenerateDebugLogString(char* buffer, unsigned buffer_size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// True when count >= 1 and none of the `count` pointer arguments is null.
KETREL_EXPORT bool check_pointers(unsigned count, ...);

// Every call site formats into a buffer of this size.
inline constexpr unsigned kLogBufferSize = 1024;
