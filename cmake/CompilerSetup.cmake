# Warnings, ccache and sanitizers for every target of the project.

option(HORDEWAY_PCH "Precompile the heavy standard and library headers" ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers are only cached when ccache is told to trust their timestamps.
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
endif()

add_library(hordeway_options INTERFACE)
target_compile_options(hordeway_options INTERFACE -Wall -Wextra)
# GCC 12 reports out-of-bounds reads inside libstdc++'s red-black tree wherever nlohmann::json
# objects are built inline at -O2, and overflowing copies inside std::string's small buffer; both
# are known false positives of that compiler. Real bounds errors are caught at run time by the
# sanitizer build that CI runs.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(hordeway_options INTERFACE -Wno-array-bounds -Wno-stringop-overflow)
endif()
# The whole build agrees on nlohmann-json's diagnostics: it changes the library's ABI namespace.
target_compile_definitions(hordeway_options INTERFACE JSON_DIAGNOSTICS=1)

if(HORDEWAY_PCH)
  # Every target parses these through the engine's headers; parsing them once per target
  # instead of once per file roughly halves a clean build.
  target_precompile_headers(hordeway_options INTERFACE
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <filesystem> <fstream> <functional>
    <map> <memory> <optional> <sstream> <string> <string_view> <unordered_map> <unordered_set>
    <utility> <vector> <coroutine>
    <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/quaternion.hpp> <glm/gtc/matrix_transform.hpp>)
endif()

if(HORDEWAY_SANITIZE)
  target_compile_options(hordeway_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(hordeway_options INTERFACE -fsanitize=address,undefined)
endif()

# Fuzzing: everything is built with coverage for libFuzzer and the sanitizers; only the fuzz
# targets link libFuzzer's main (tests/fuzz).
if(HORDEWAY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HORDEWAY_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14")
  endif()
  # -fsanitize=function next to libFuzzer's coverage tables makes clang 14 fail on coroutines
  # ("Cannot represent a difference across sections"); the rest of UBSan stays.
  target_compile_options(hordeway_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(hordeway_options INTERFACE -fsanitize=address,undefined)
endif()
