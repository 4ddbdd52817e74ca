#pragma once
// What must hold in any trace of the game, whatever the player presses: read by the chaos-player
// scenario test and by check-trace (scripts/monkey), so both judge a run the same way.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace trace_check {

struct Violation {
  int64_t frame = 0;
  double t = 0.0;
  std::string invariant;  ///< one of the names below
  std::string detail;
};

// The invariants, by name.
inline constexpr const char* kLevelCounted = "levels are counted only by a level's completion, once";
inline constexpr const char* kOneContinuation = "one continuation per victory";
inline constexpr const char* kOnePayout = "one payout per victory";
inline constexpr const char* kDefeatGoesToMenu = "after defeat only the return to the menu";
inline constexpr const char* kSpawnOnlyInGameplay = "no enemy spawns outside gameplay";
inline constexpr const char* kNoLongState = "no state but menu and gameplay lasts more than a minute";
inline constexpr const char* kBalance = "the balance is never negative";
inline constexpr const char* kExitStatus = "the run exits 0";

struct Options {
  /// The bot played: the game is never left waiting on a screen, so a long state is a stall.
  bool botPlaying = false;
  double longestState = 60.0;  ///< seconds of game time
};

/// Checks the records of one run (one JSON object per frame, as --trace writes them) and the
/// program's exit status; nothing when all hold.
std::vector<Violation> Check(const std::vector<nlohmann::json>& records, int exitStatus, const Options& options = {});

/// Reads a trace file; false (with `error`) when it cannot be read or a line is not JSON.
bool ReadTrace(const std::string& path, std::vector<nlohmann::json>& records, std::string& error);

/// "frame 120 (t=2.40 s): <invariant>: <detail>"
std::string Describe(const Violation& v);

}  // namespace trace_check
