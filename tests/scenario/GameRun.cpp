/*
 * Builds a shell command for the real game, runs it to its end and turns what it printed and
 * traced into a GameRun that tests can query. The public functions differ only in whether the game
 * is headless and whether the named folder is emptied first. Runs with the same name share that
 * folder, so they must follow one another, a fresh one first.
 */
#include "GameRun.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// A single quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
}  // namespace

// The pointer refers into `records`, so it must not outlive this GameRun or a change to that
// vector.
const nlohmann::json* GameRun::FirstWhere(const std::string& key, const nlohmann::json& value) const {
  for (const auto& r : records)
    if (r.contains(key) && r[key] == value) return &r;
  return nullptr;
}

std::vector<nlohmann::json> GameRun::Events(const std::string& type) const {
  std::vector<nlohmann::json> out;
  for (const auto& r : records)
    for (const auto& e : r.value("events", nlohmann::json::array()))
      if (e.value("type", "") == type) out.push_back(e);
  return out;
}

std::vector<std::string> GameRun::States() const {
  std::vector<std::string> out;
  for (const auto& e : Events("state")) out.push_back(e.value("state", ""));
  return out;
}

namespace {
GameRun Run(const std::string& name, const std::vector<std::string>& args, const std::string& inputScript, bool headless,
            bool fresh) {
  const fs::path dir = fs::path(SCENARIO_WORK_DIR) / name;
  if (fresh) fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path trace = dir / "trace.jsonl";
  std::string command = Quote(HORDEWAY_BINARY) + (headless ? " --headless" : "") + " --prefs " +
                        Quote((dir / "prefs").string()) + " --trace " + Quote(trace.string());
  if (!inputScript.empty()) {
    const fs::path script = dir / "input.jsonl";
    std::ofstream(script) << inputScript;
    command += " --input " + Quote(script.string());
  }
  for (const std::string& a : args) command += " " + Quote(a);
  command += " 2>&1";

  GameRun run;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // pclose waits for the program to end, so the trace read below is complete.
    const int status = pclose(pipe);
    // A failed popen also leaves exitStatus at its default of -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(trace);
  std::string line;
  // A malformed line becomes a discarded value rather than an exception and keeps its slot, so
  // later records stay at their frame's index.
  while (std::getline(in, line))
    if (!line.empty()) run.records.push_back(nlohmann::json::parse(line, nullptr, false));
  return run;
}
}  // namespace

GameRun RunGame(const std::string& name, const std::vector<std::string>& args, const std::string& inputScript) {
  return Run(name, args, inputScript, true, true);
}

GameRun RunGameInWindow(const std::string& name, const std::vector<std::string>& args, const std::string& inputScript) {
  return Run(name, args, inputScript, false, true);
}

std::string ScenarioDir(const std::string& name) { return (fs::path(SCENARIO_WORK_DIR) / name).string(); }

GameRun RunGameAgain(const std::string& name, const std::vector<std::string>& args) { return Run(name, args, "", true, false); }

std::string PrefsFolderOf(const std::string& name) { return (fs::path(SCENARIO_WORK_DIR) / name / "prefs").string(); }
