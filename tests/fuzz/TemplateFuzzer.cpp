// libFuzzer target for the template loader. See the README's "Fuzzing" section for how to run it.

#include <cstddef>
#include <cstdint>

#include "../engine/assets/TemplateFuzzInput.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Bad inputs are the point; warnings about them would drown the fuzzer's own lines.
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunTemplateFuzzInput(data, size);
  return 0;
}
