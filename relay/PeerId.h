#pragma once

#include <string>

// A fresh random UUID (version 4) in canonical text: 36 characters, upper-case hexadecimal in
// groups of 8, 4, 4, 4 and 12 joined by hyphens.
std::string MakePeerId();
