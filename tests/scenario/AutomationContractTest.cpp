// The automation contract itself: flags, the trace's keys, and repeatable runs.

#include <gtest/gtest.h>

#include "GameRun.h"

TEST(Automation, EveryTraceRecordHasTheDocumentedKeys) {
  const GameRun run = RunGame("keys", {"--seed", "3", "--fixed-dt", "0.02", "--frames", "20"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // One record per frame, and one more at the end for what quitting raised (the reminders it
  // schedules), still numbered as the last frame.
  ASSERT_EQ(run.records.size(), 21u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(run.records[i]["frame"], i + 1);
  for (const char* key : {"frame", "t", "events"})
    EXPECT_TRUE(run.records.front().contains(key)) << key;
  // Once the game manager is up, the game's keys are there too.
  const auto& last = run.records.back();
  for (const char* key : {"state", "stage", "node", "road", "levels", "balance", "upgrades", "energy", "allied", "enemy", "forts"})
    EXPECT_TRUE(last.contains(key)) << key;
  EXPECT_EQ(last["frame"], 20);
  EXPECT_EQ(last["final"], true);
  EXPECT_FALSE(run.records[19].contains("final"));
  EXPECT_EQ(last["state"], "menu");
}

TEST(Automation, TraceEveryNFramesKeepsEveryEvent) {
  const GameRun every = RunGame("every1", {"--seed", "3", "--fixed-dt", "0.02", "--frames", "30"});
  const GameRun sparse = RunGame("every7", {"--seed", "3", "--fixed-dt", "0.02", "--frames", "30", "--trace-every", "7"});
  ASSERT_EQ(sparse.exitStatus, 0) << sparse.output;
  EXPECT_EQ(sparse.records.size(), 5u) << "frames 7, 14, 21, 28 and the last one";
  EXPECT_EQ(sparse.States(), every.States());
}

TEST(Automation, ASwipeInTheMenuStartsTheLevelAndQuitOnStopsThere) {
  const std::string swipe =
      "{\"frame\": 20, \"event\": \"down\", \"nx\": 0.3, \"ny\": 0.3}\n"
      "{\"frame\": 21, \"event\": \"move\", \"nx\": 0.5, \"ny\": 0.3}\n"
      "{\"frame\": 22, \"event\": \"up\", \"nx\": 0.7, \"ny\": 0.3}\n";
  const GameRun run = RunGame("swipe", {"--seed", "3", "--fixed-dt", "0.02", "--quit-on", "gameplay"}, swipe);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  ASSERT_FALSE(run.records.empty());
  EXPECT_EQ(run.records.back()["state"], "gameplay");
  const std::vector<std::string> states = run.States();
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[states.size() - 2], "freeze");
  // The cannon walks for 2.5 s: at 0.02 s a frame that is some 125 frames after the swipe.
  EXPECT_GT(run.records.back()["frame"].get<int>(), 22 + 120);
}

TEST(Automation, PreferencesSetOnTheCommandLineAreWhatTheGameReads) {
  const GameRun run = RunGame("prefs", {"--seed", "3", "--fixed-dt", "0.02", "--frames", "10",
                                        "--set-pref", "currencyBalance=777", "--set-pref", "giantPowerLevel=12",
                                        "--set-pref", "totalLevelCompleted=4"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.records.back()["balance"], 777);
  EXPECT_EQ(run.records.back()["levels"], 4);
  // Fire rate and reward read their default level, 1.
  EXPECT_EQ(run.records.back()["upgrades"], nlohmann::json::parse("[1, 12, 1]"));
  // Past the tutorial the road starts on an ordinary node, named after its template.
  EXPECT_EQ(run.records.back()["road"].get<std::string>().rfind("Maze - ", 0), 0u) << run.records.back()["road"];
}

TEST(Automation, BadFlagsAndFilesFailWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {{"--frames", "x"}, "", "--frames needs a count"},
      {{"--quit-on", "winning"}, "", "--quit-on needs a game state"},
      {{"--set-pref", "coins"}, "", "--set-pref needs KEY=INTEGER"},
      {{"--frames", "5"}, "{\"frame\": 1, \"event\": \"hop\"}\n", "unknown event"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const GameRun run = RunGame("bad" + std::to_string(i++), c.args, c.script);
    EXPECT_NE(run.exitStatus, 0) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST(Automation, TheSameSeedAndInputGiveTheSameTrace) {
  const std::vector<std::string> args{"--seed", "11", "--fixed-dt", "0.02", "--frames", "900", "--autoplay"};
  const GameRun a = RunGame("repeat-a", args);
  const GameRun b = RunGame("repeat-b", args);
  ASSERT_EQ(a.exitStatus, 0) << a.output;
  ASSERT_EQ(a.records.size(), b.records.size());
  for (size_t i = 0; i < a.records.size(); ++i) ASSERT_EQ(a.records[i], b.records[i]) << "frame " << i + 1;
}
