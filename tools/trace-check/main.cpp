// check-trace: judges a --trace file against the invariants every run of the game keeps.
//
//   check-trace [--bot] [--exit-status N] TRACE
//
// Prints each violation on a line; the exit status is 0 when all hold, 1 when one fails, 2 for
// bad arguments or an unreadable trace.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TraceInvariants.h"

int main(int argc, char** argv) {
  trace_check::Options options;
  int exitStatus = 0;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bot") {
      options.botPlaying = true;
    } else if (arg == "--exit-status" && i + 1 < argc) {
      exitStatus = std::atoi(argv[++i]);
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      std::fprintf(stderr, "usage: check-trace [--bot] [--exit-status N] TRACE\n");
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: check-trace [--bot] [--exit-status N] TRACE\n");
    return 2;
  }
  std::vector<nlohmann::json> records;
  std::string error;
  if (!trace_check::ReadTrace(path, records, error)) {
    std::fprintf(stderr, "check-trace: %s\n", error.c_str());
    return 2;
  }
  const auto violations = trace_check::Check(records, exitStatus, options);
  for (const auto& v : violations) std::printf("%s\n", trace_check::Describe(v).c_str());
  return violations.empty() ? 0 : 1;
}
