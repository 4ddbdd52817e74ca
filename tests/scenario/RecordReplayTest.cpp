// A session played in a window and recorded with --record replays headless, from the recording
// alone, to the same trace: the same frames, times, states, counts and events.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "GameRun.h"

namespace {

// What may differ between the two runs: the window's calendar is the machine's, a headless run's
// starts on a fixed date, so the reminders' dates differ, in their events and in the preferences
// that keep them.
nlohmann::json Comparable(nlohmann::json record) {
  for (auto& e : record["events"]) {
    if (e.value("type", "") == "notification") e.erase("fireTime");
    if (e.value("type", "") == "prefs" && e.contains("changes"))
      for (auto it = e["changes"].begin(); it != e["changes"].end();)
        it = it.key().rfind("reminders.", 0) == 0 ? e["changes"].erase(it) : std::next(it);
  }
  return record;
}

}  // namespace

TEST(RecordReplay, AWindowSessionReplaysHeadlessToTheSameTrace) {
  // A swipe starts the level; the finger then steers, leaves the window mid-drag, comes back.
  const std::string played =
      "{\"frame\": 20, \"event\": \"down\", \"nx\": 0.3, \"ny\": 0.3}\n"
      "{\"frame\": 21, \"event\": \"move\", \"nx\": 0.5, \"ny\": 0.3}\n"
      "{\"frame\": 22, \"event\": \"up\", \"nx\": 0.7, \"ny\": 0.3}\n"
      "{\"frame\": 180, \"event\": \"down\", \"nx\": 0.5, \"ny\": 0.25}\n"
      "{\"frame\": 200, \"event\": \"move\", \"nx\": 0.8, \"ny\": 0.25}\n"
      "{\"frame\": 230, \"event\": \"focus\", \"focused\": false}\n"
      "{\"frame\": 240, \"event\": \"focus\", \"focused\": true}\n"
      "{\"frame\": 250, \"event\": \"down\", \"nx\": 0.4, \"ny\": 0.25}\n"
      "{\"frame\": 290, \"event\": \"up\", \"nx\": 0.2, \"ny\": 0.25}\n"
      "{\"frame\": 300, \"event\": \"key\", \"key\": \"Escape\"}\n";
  const std::string recording = ScenarioDir("record") + "/session.jsonl";
  // Frames of 0.03 s, not the 1/60 s a headless run takes by default: the replay must take them
  // from the recording. Fixed, so that how far the session gets does not hang on the machine's speed.
  const GameRun window = RunGameInWindow(
      "record", {"--seed", "4", "--frames", "360", "--fixed-dt", "0.03", "--size", "270x480", "--no-vsync", "--record", recording},
      played);
  ASSERT_EQ(window.exitStatus, 0) << window.output;
  ASSERT_EQ(window.records.size(), 361u) << window.output;
  const std::vector<std::string> states = window.States();
  EXPECT_NE(std::find(states.begin(), states.end(), "gameplay"), states.end()) << "the session plays a level";

  std::ifstream in(recording);
  std::string line, text;
  int dtLines = 0;
  while (std::getline(in, line)) {
    dtLines += line.find("\"event\": \"dt\"") != std::string::npos;
    text += line + "\n";
  }
  EXPECT_EQ(dtLines, 360);
  for (const char* kind : {"\"screen\", \"height\": 480, \"width\": 270", "\"down\"", "\"focused\": false", "\"key\"", "\"ads\""})
    EXPECT_NE(text.find(kind), std::string::npos) << kind;

  // No --frames, no --fixed-dt: the recording says how many frames and how long each lasts.
  const GameRun replay = RunGame("replay", {"--seed", "4", "--input", recording});
  ASSERT_EQ(replay.exitStatus, 0) << replay.output;
  ASSERT_EQ(replay.records.size(), window.records.size());
  for (size_t i = 0; i < window.records.size(); ++i)
    ASSERT_EQ(Comparable(replay.records[i]), Comparable(window.records[i])) << "record " << i;
}
