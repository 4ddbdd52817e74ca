#pragma once
// One fuzz input through the template loader: the libFuzzer target and the corpus replay test
// share it.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzOutcome.h"

/// Loads the bytes as the template "fuzz.json" in a store over tests/fuzz/data (so inputs may
/// name the templates there), and when it loads: copies it into a scene and runs a frame,
/// reloads it in place, and checks that what it saves loads again. Stops the program on a
/// broken promise, as the sanitizers do on a memory fault.
FuzzOutcome RunTemplateFuzzInput(const uint8_t* data, size_t size);
