#pragma once
// Runs the real hordeway program headless and reads its trace back, for whole-game scenarios.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct GameRun {
  int exitStatus = -1;
  std::vector<nlohmann::json> records;  ///< one per traced frame
  std::string output;                   ///< what the program printed (stdout and stderr)

  /// The first record whose key equals the value, or nullptr.
  const nlohmann::json* FirstWhere(const std::string& key, const nlohmann::json& value) const;
  /// Every event of a type, in order, across all records.
  std::vector<nlohmann::json> Events(const std::string& type) const;
  /// The sequence of states the trace's "state" events went through.
  std::vector<std::string> States() const;
};

/// Runs `hordeway --headless` with `args` plus a fresh preferences folder under `name` and a trace.
/// `inputScript`, when given, is written to a file and passed with --input.
GameRun RunGame(const std::string& name, const std::vector<std::string>& args, const std::string& inputScript = "");

/// The same in a window (the tests' environment draws offscreen).
GameRun RunGameInWindow(const std::string& name, const std::vector<std::string>& args, const std::string& inputScript = "");

/// The folder a run named `name` works in (its trace, preferences and input script).
std::string ScenarioDir(const std::string& name);
/// The same, but the preferences folder (and the rest of `name`'s folder) is kept from an earlier
/// run: the next start of the same installation.
GameRun RunGameAgain(const std::string& name, const std::vector<std::string>& args);
/// The folder RunGame uses for `name`'s preferences.
std::string PrefsFolderOf(const std::string& name);
