#pragma once

#include <string>

// Folder of the engine's network models: $KETREL_MODEL_DIR when set, else
// <folder of the library holding the engine>/../share/corvalle/models. Never the working
// directory.
std::string ModelDirectory();

// Name of the variable that overrides the model folder.
inline constexpr const char* kModelDirectoryVariable = "KETREL_MODEL_DIR";
