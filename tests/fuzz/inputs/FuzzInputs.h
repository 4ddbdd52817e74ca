#pragma once
// One fuzz input through each parser the program reads outside data with. The libFuzzer targets
// (one per entry, see tests/fuzz/CMakeLists.txt) and the corpus replay test share these, so a
// seed that once found a fault keeps being replayed by every normal build.
//
// Each entry feeds the bytes to its parser and, when the parser accepts them, checks what the
// parser promises about the result (a round trip, values in range, a store that reopens). A
// broken promise stops the program with a message, as the sanitizers do on a memory fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzOutcome.h"

/// Scripted input lines (--input): parsed, then fed frame by frame into a scene's input.
FuzzOutcome RunScriptFuzzInput(const uint8_t* data, size_t size);
/// The progress record carried over from the instant edition, written into preferences.
FuzzOutcome RunTransferFuzzInput(const uint8_t* data, size_t size);
/// An animation file: tried as a clip, as a controller and as a bare curve.
FuzzOutcome RunAnimationFuzzInput(const uint8_t* data, size_t size);
/// A WAVE file.
FuzzOutcome RunWavFuzzInput(const uint8_t* data, size_t size);
/// A Wavefront OBJ mesh.
FuzzOutcome RunObjFuzzInput(const uint8_t* data, size_t size);
/// A font: the first byte says how the rest is read (see FontFuzzInput.cpp).
FuzzOutcome RunFontFuzzInput(const uint8_t* data, size_t size);
/// The command line: arguments separated by NUL bytes.
FuzzOutcome RunCommandLineFuzzInput(const uint8_t* data, size_t size);
/// The preferences store opened from a file holding exactly these bytes.
FuzzOutcome RunPrefsFuzzInput(const uint8_t* data, size_t size);

struct FuzzEntry {
  const char* name;  ///< the corpus folder under tests/fuzz/corpus/ and the fuzzer's name
  FuzzOutcome (*run)(const uint8_t*, size_t);
};
const std::vector<FuzzEntry>& FuzzEntries();

/// Stops the program: a fuzz input broke a promise of the parser.
[[noreturn]] void FuzzBroken(const char* target, const std::string& what);
/// A folder of its own under /dev/shm (or /tmp), emptied for each input and removed at exit.
const std::string& FuzzScratchDir();
