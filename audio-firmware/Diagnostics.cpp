/*
 * Supplies a line sink that holds no state and writes to stdout.
 */
#include "Diagnostics.h"

#include <cstdio>

PrintLine StandardOutputPrinter() {
  return [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}
