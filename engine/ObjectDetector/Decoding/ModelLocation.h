#pragma once

#include <string>

namespace ketrel::decoding {

// Folder of the engine's network models: $KETREL_MODEL_DIR when set, else
// <folder of the library that links this code>/../share/corvalle/models (libketrel for the
// engine, libdrovane for the vision service: both sit beside the same share folder). Never
// the working directory.
std::string ModelDirectory();

// Name of the variable that overrides the model folder.
inline constexpr const char* kModelDirectoryVariable = "KETREL_MODEL_DIR";

}  // namespace ketrel::decoding
