/*
 * Checks image dimensions for the filters before they size buffers or loops by them.
 */
#include "EffectManager/FilterSize.h"

#include <climits>
#include <cstdint>

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

bool AcceptFilterSize(const char* filter, int width, int height, int bytes_per_pixel) {
  // Widened to 64 bits, 40000 x 20000 x 3 gives 2400000000 and is refused instead of wrapping.
  const bool accepted =
      width > 0 && height > 0 &&
      static_cast<int64_t>(width) * height * bytes_per_pixel <= static_cast<int64_t>(INT_MAX);
  if (!accepted) {
    char buffer[kLogBufferSize];
    GenerateDebugLogString(buffer, kLogBufferSize, "[%s] refused image size %d x %d", filter, width,
                           height);
    KETREL_LOG(ERROR) << buffer;
  }
  return accepted;
}
