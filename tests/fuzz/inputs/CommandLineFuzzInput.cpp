#include <cmath>

#include "app/CommandLine.h"
#include "fuzz/inputs/FuzzInputs.h"

FuzzOutcome RunCommandLineFuzzInput(const uint8_t* data, size_t size) {
  // Arguments are separated by NUL bytes, as the kernel hands them over.
  std::vector<std::string> args = {"hordeway"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() || size == 0) args.push_back(std::move(current));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const app::Options o = app::ParseCommandLine(static_cast<int>(args.size()), argv.data());
  for (const std::string& e : o.errors)
    if (e.empty()) FuzzBroken("commandline", "an empty error");
  if (!o.errors.empty()) return FuzzOutcome::Refused;
  // What a run without errors goes on to use must be usable: a frame time and a run length
  // that are real numbers, so a headless run always ends.
  if (!(o.fixedDt == 0.0f || (o.fixedDt > 0.0f && o.fixedDt <= 1.0f)))
    FuzzBroken("commandline", "accepted a frame time of " + std::to_string(o.fixedDt));
  if (!(o.seconds == -1.0f || (std::isfinite(o.seconds) && o.seconds >= 0.0f)))
    FuzzBroken("commandline", "accepted a run of " + std::to_string(o.seconds) + " seconds");
  if (o.frames < -1) FuzzBroken("commandline", "accepted " + std::to_string(o.frames) + " frames");
  if (o.traceEvery < 1) FuzzBroken("commandline", "accepted a trace every " + std::to_string(o.traceEvery) + " frames");
  (void)app::UsageText();
  return FuzzOutcome::Loaded;
}
