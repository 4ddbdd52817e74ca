// The libFuzzer entry of one fuzz target; tests/fuzz/CMakeLists.txt builds it once per input
// function (fuzz/inputs/FuzzInputs.h, and the template loader's). scripts/fuzz runs them.

#include <cstddef>
#include <cstdint>

#include "engine/assets/TemplateFuzzInput.h"
#include "engine/core/Log.h"
#include "fuzz/inputs/FuzzInputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad inputs are the point; warnings about them would drown the fuzzer's own lines.
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HORDEWAY_FUZZ_ENTRY(data, size);
  return 0;
}
