#pragma once

// The engine is built with hidden visibility; only what carries this mark leaves the library.
#define KETREL_EXPORT __attribute__((visibility("default")))
