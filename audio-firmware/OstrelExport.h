#pragma once

// Marks what libostrelupdater.so exports; everything else stays hidden.
#define OSTREL_EXPORT __attribute__((visibility("default")))
