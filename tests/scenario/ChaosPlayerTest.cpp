// The chaos player over a few seeds, with the bot playing: whatever it presses, the trace keeps
// the game's invariants. scripts/monkey runs many more seeds, longer.

#include <gtest/gtest.h>

#include "GameRun.h"
#include "TraceInvariants.h"

namespace {
// Long enough for the bot to win a level through the chaos: 160 s of game time at 0.02 s.
constexpr const char* kFrames = "8000";
}

TEST(ChaosPlayer, TheInvariantsHoldWhateverItPresses) {
  int presses = 0;
  // Seeds that meet a victory screen, the road's end and a defeat with the chaos player about.
  for (const char* seed : {"2", "15", "47"}) {
    const std::string name = std::string("monkey-") + seed;
    const GameRun run = RunGame(name, {"--seed", seed, "--fixed-dt", "0.02", "--autoplay", "--monkey", seed, "--frames", kFrames});
    trace_check::Options options;
    options.botPlaying = true;
    std::string report;
    for (const auto& v : trace_check::Check(run.records, run.exitStatus, options)) report += "  " + trace_check::Describe(v) + "\n";
    EXPECT_TRUE(report.empty()) << "seed " << seed << ":\n"
                                << report << "reproduce: hordeway --headless --seed " << seed
                                << " --fixed-dt 0.02 --autoplay --monkey " << seed << " --frames " << kFrames
                                << " --trace t.jsonl; check-trace --bot t.jsonl\n"
                                << run.output;
    // It made mischief of every kind, and said so in the trace. How many buttons a seed meets
    // depends on how far the bot gets, so presses are counted over all seeds.
    int strokes = 0, absences = 0;
    for (const auto& e : run.Events("monkey")) {
      const std::string action = e.value("action", "");
      presses += action == "press" && e.value("pressed", false);
      strokes += action == "stroke";
      absences += action == "focus" && !e.value("focused", true);
    }
    EXPECT_GT(strokes, 5) << "seed " << seed;
    EXPECT_GT(absences, 0) << "seed " << seed;
  }
  EXPECT_GT(presses, 5);
}

TEST(ChaosPlayer, TheSameSeedMakesTheSameRunAndAnotherSeedAnother) {
  const std::vector<std::string> args = {"--seed", "5", "--fixed-dt", "0.02", "--frames", "1500", "--monkey"};
  auto with = [&](const char* name, const char* monkeySeed) {
    std::vector<std::string> a = args;
    a.push_back(monkeySeed);
    return RunGame(name, a);
  };
  const GameRun a = with("monkey-same-a", "11"), b = with("monkey-same-b", "11"), c = with("monkey-other", "12");
  ASSERT_EQ(a.exitStatus, 0) << a.output;
  EXPECT_FALSE(a.Events("monkey").empty());
  EXPECT_EQ(a.records, b.records);
  EXPECT_NE(a.Events("monkey"), c.Events("monkey"));
}
