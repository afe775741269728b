#pragma once

#include <cstdint>

#include "KetrelTypes.h"

// Handed to the tracker back-end's Init. The correlation tracker reads it (0: gray image with
// scale estimation; any other value: BGR image without); the optical-flow tracker only stores it.
using Ketrel_Track_Mode = int32_t;
