#pragma once
// The command line of the hordeway program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;            ///< no window: the same game, drawing skipped
  uint64_t seed = 0;                ///< 0: seeded from the clock
  bool seedGiven = false;
  float fixedDt = 0.0f;             ///< > 0: every frame lasts exactly this (repeatable runs)
  int64_t frames = -1;              ///< stop after this many frames (-1: no limit)
  float seconds = -1.0f;            ///< stop after this much game time (-1: no limit)
  std::string prefsDir;             ///< preferences folder; empty: the user's data folder
  std::vector<std::pair<std::string, int>> setPrefs;  ///< written before the game boots
  std::string inputScript;          ///< scripted input events (JSON lines)
  std::string tracePath;            ///< JSON-lines trace output
  int traceEvery = 1;               ///< a trace record every N frames
  std::string dataDir;              ///< the designers' data folder; empty: the default
  std::string screenshot;           ///< PNG of the last frame (window runs)
  std::string demo;                 ///< a built-in demo scene instead of the game ("render", "ui")
  int windowWidth = 0;              ///< window size; 0: fit the desktop
  int windowHeight = 0;
  bool fullscreen = false;
  bool vsync = true;
  bool inspector = false;           ///< the developer inspector open at start (window runs)
  bool autoplay = false;            ///< a bot plays
  std::string bot = "simple";       ///< which: "simple", or "human" (plays and shops like a person)
  bool monkey = false;              ///< a chaos player presses, strokes and leaves the window at random
  uint64_t monkeySeed = 0;          ///< its seed
  std::string recordPath;           ///< the player's input written here as an input script
  std::string quitOn;               ///< stop at the first frame in this game state
  bool verbose = false;             ///< print the game's plain log lines too
  std::vector<std::string> adNetworks;  ///< NAME:KEY=VALUE[,KEY=VALUE] for the simulated ad networks
  std::string transferFile;         ///< progress handed over at install (the intent extra "sessionInfo")
  bool listReminders = false;       ///< print the pending reminders and exit
  std::string analyticsDependencies = "available";  ///< what the analytics SDK's dependency check reports
  std::string editPath;             ///< --edit: the road node to open in the road editor
  std::vector<std::string> errors;  ///< bad flags, in order
};

/// Parses argv; problems are collected in Options::errors rather than thrown.
Options ParseCommandLine(int argc, char** argv);
std::string UsageText();

}  // namespace app
