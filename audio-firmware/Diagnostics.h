#pragma once

#include <functional>
#include <string>

// Where the framework's diagnostic lines go: one call per line, without the line break.
using PrintLine = std::function<void(const std::string& line)>;

// Standard output, flushed per line.
PrintLine StandardOutputPrinter();
