/*
 * Holds what the fuzz inputs share: the table from target name to function, the stop for a broken
 * promise, and one scratch folder per process, made on first use.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fuzz/inputs/FuzzInputs.h"

const std::vector<FuzzEntry>& FuzzEntries() {
  static const std::vector<FuzzEntry> entries = {
      {"script", RunScriptFuzzInput},     {"transfer", RunTransferFuzzInput}, {"animation", RunAnimationFuzzInput},
      {"wav", RunWavFuzzInput},           {"obj", RunObjFuzzInput},           {"font", RunFontFuzzInput},
      {"commandline", RunCommandLineFuzzInput}, {"prefs", RunPrefsFuzzInput},
  };
  return entries;
}

void FuzzBroken(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s fuzz: %s\n", target, what.c_str());
  std::abort();
}

namespace {
struct ScratchDir {
  std::string path;
  ScratchDir() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/hordeway-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so tmpl holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) FuzzBroken("scratch", "cannot make a scratch folder under " + std::string(base));
    path = tmpl;
  }
  ~ScratchDir() {
    // With an error code the removal reports failure instead of throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

const std::string& FuzzScratchDir() {
  static ScratchDir dir;
  return dir.path;
}
