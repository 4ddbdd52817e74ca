// The desktop stand-ins of the phone's services, driven from the command line: progress handed
// over at install, reminders that outlast the run, and the analytics event queue.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameRun.h"
#include "engine/platform/AnalyticsQueue.h"

namespace fs = std::filesystem;

namespace {
// Five frames of 0.02 s make 0.1 s of game time; the reminder dates expected below count from that
// quit.
const std::vector<std::string> kShortRun = {"--seed", "3", "--fixed-dt", "0.02", "--frames", "5"};

// Taking `args` by value leaves the shared kShortRun unchanged for the next test.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The file lands beside the run's folder, not in it ("transfer" gives transfer-record.json),
// because RunGame deletes that folder before the game starts. The temporary stream is closed by
// the end of its statement, so the text is on disk when the path is returned.
std::string WriteFile(const std::string& name, const std::string& file, const std::string& text) {
  fs::create_directories(SCENARIO_WORK_DIR);
  const fs::path path = fs::path(SCENARIO_WORK_DIR) / (name + "-" + file);
  std::ofstream(path) << text;
  return path.string();
}

// Counts occurrences, which equals lines only while the fragment appears at most once in each.
int CountLines(const std::string& text, const std::string& fragment) {
  int n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}
}  // namespace

// Three starts share one store: RunGame empties the folder, then both RunGameAgain calls build on
// what the start before them left, so their order matters.
TEST(DesktopServices, TransferredProgressIsAppliedOnceAndNeverOverNewerProgress) {
  const std::string record = WriteFile("transfer", "record.json", R"({"level": 4, "coin": 1200})");
  const GameRun first = RunGame("transfer", With(kShortRun, {"--transfer", record}));
  // An ASSERT, because back() on an empty vector is undefined and a failed run may leave no
  // records.
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  EXPECT_EQ(first.records.back()["levels"], 4);
  EXPECT_EQ(first.records.back()["balance"], 1200);
  const std::vector<nlohmann::json> applied = first.Events("transfer");
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0]["event"], "applied");
  EXPECT_EQ(applied[0]["source"], record);

  // The next start with the same record: skipped, even after the balance changed.
  const GameRun again = RunGameAgain("transfer", With(kShortRun, {"--transfer", record, "--set-pref", "currencyBalance=300"}));
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  // With 300 stored, the record's 1200 coins are ahead again, yet the balance stays: a record
  // applied once is not taken a second time.
  EXPECT_EQ(again.records.back()["balance"], 300);
  ASSERT_EQ(again.Events("transfer").size(), 1u);
  EXPECT_EQ(again.Events("transfer")[0]["event"], "skipped");

  // The instant edition's cookie file in the preferences folder wins over --transfer; of its
  // record only what is ahead of the stored progress is taken.
  std::ofstream(fs::path(PrefsFolderOf("transfer")) / "sessionInfo.json") << R"({"level": 2, "coin": 5000, "fireRatePowerUp": 3})";
  // RunGameAgain keeps the cookie file just written, which RunGame would delete. The --transfer
  // record has already been applied, so the changes seen below come from the cookie.
  const GameRun cookie = RunGameAgain("transfer", With(kShortRun, {"--transfer", record}));
  ASSERT_EQ(cookie.exitStatus, 0) << cookie.output;
  EXPECT_EQ(cookie.records.back()["levels"], 4) << "2 levels is behind the 4 stored";
  EXPECT_EQ(cookie.records.back()["balance"], 5000);
  const nlohmann::json changed = cookie.Events("transfer").at(0)["changed"];
  // Each changed key maps to its value before and after. The whole object is compared, so an entry
  // for the level, where 2 is behind 4, would fail the test.
  EXPECT_EQ(changed, nlohmann::json::parse(R"({"currencyBalance": [300, 5000], "fireRateLevel": [1, 3]})"));
}

TEST(DesktopServices, AMalformedTransferIsRefusedByFileAndAMissingOneIsABadOption) {
  // The coin value is valid by itself, so a balance of 0 afterwards shows that one bad field
  // refuses the whole record.
  const std::string bad = WriteFile("transfer-bad", "record.json", R"({"level": "four", "coin": 99})");
  const GameRun run = RunGame("transfer-bad", With(kShortRun, {"--transfer", bad}));
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("transferred progress in " + bad + " refused: 'level' is \"four\", not a whole number"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.records.back()["balance"], 0) << "nothing of the record is taken";
  EXPECT_EQ(run.records.back()["levels"], 0);

  const GameRun missing = RunGame("transfer-missing", With(kShortRun, {"--transfer", "/no/such/record.json"}));
  // Unlike the malformed record, which is reported while the game runs on to exit status 0, an
  // unreadable path ends the program with 2.
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.output.find("--transfer cannot read '/no/such/record.json'"), std::string::npos) << missing.output;
}

TEST(DesktopServices, TheNextStartCancelsTheRemindersTheLastRunScheduledAndTheyCanBeListed) {
  const GameRun first = RunGame("reminders", kShortRun);
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  int scheduled = 0;
  for (const auto& e : first.Events("notification")) scheduled += e["event"] == "scheduled";
  EXPECT_EQ(scheduled, 16) << "the series, scheduled at quit";

  // Listing must leave the reminders pending: the start after this one still has to find 16 to
  // cancel.
  const GameRun list = RunGameAgain("reminders", {"--reminders"});
  ASSERT_EQ(list.exitStatus, 0) << list.output;
  EXPECT_NE(list.output.find("16 pending reminders"), std::string::npos) << list.output;
  EXPECT_EQ(CountLines(list.output, "  hordeway_channel  "), 16);
  // Headless dates count from 2024-01-01T00:00: the first fires 8 hours after the quit at 0.1 s.
  EXPECT_NE(list.output.find("2024-01-01T08:00:00  hordeway_channel"), std::string::npos) << list.output;
  // 356 hours are 14 days and 20 hours, counted from midnight on 1 January.
  EXPECT_NE(list.output.find("2024-01-15T20:00:00"), std::string::npos) << "the last, 356 hours on";

  const GameRun second = RunGameAgain("reminders", kShortRun);
  ASSERT_EQ(second.exitStatus, 0) << second.output;
  const std::vector<nlohmann::json> events = second.Events("notification");
  ASSERT_FALSE(events.empty());
  // The cancellation has to come first, since a run schedules its own series at quit and those
  // events follow in the same trace.
  EXPECT_EQ(events.front()["event"], "cancelled");
  EXPECT_EQ(events.front()["count"], 16) << "what the last run really left pending";
}

// A store left by a build that packed the reminders into integers: listed, then cancelled by the
// next start, with the progress beside them untouched.
TEST(DesktopServices, RemindersAnOlderBuildStoredAreListedAndCancelled) {
  // The test prepares the folder itself and starts with RunGameAgain, as RunGame would wipe the
  // copied store. Clearing first also matters because copy_file fails when its target exists.
  fs::remove_all(ScenarioDir("packed-reminders"));
  fs::create_directories(PrefsFolderOf("packed-reminders"));
  fs::copy_file(fs::path(HORDEWAY_SOURCE_DATA).parent_path() / "tests/fuzz/corpus/prefs/packed-reminders.sqlite3",
                fs::path(PrefsFolderOf("packed-reminders")) / "prefs.sqlite3");
  const GameRun list = RunGameAgain("packed-reminders", {"--reminders"});
  ASSERT_EQ(list.exitStatus, 0) << list.output;
  // The entire output is compared, stderr included, so a stray log line fails this too. The second
  // reminder has an empty title and text, which leaves just the separator.
  EXPECT_EQ(list.output,
            "2 pending reminders\n"
            "#1  2024-01-01T18:00:00  hordeway_channel  It's fun. \xf0\x9f\xa5\xb3 | Can you defeat zombies now?\n"
            "#2  2024-01-02T08:00:00  hordeway_channel   | \n");
  const GameRun next = RunGameAgain("packed-reminders", kShortRun);
  ASSERT_EQ(next.exitStatus, 0) << next.output;
  const std::vector<nlohmann::json> events = next.Events("notification");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["event"], "cancelled");
  EXPECT_EQ(events.front()["count"], 2);
  EXPECT_EQ(next.records.back()["balance"], 340);
}

TEST(DesktopServices, AnalyticsEventsWaitInTheirOwnQueueWithTheirSession) {
  const std::string swipe =
      "{\"frame\": 20, \"event\": \"down\", \"nx\": 0.3, \"ny\": 0.3}\n"
      "{\"frame\": 21, \"event\": \"move\", \"nx\": 0.5, \"ny\": 0.3}\n"
      "{\"frame\": 22, \"event\": \"up\", \"nx\": 0.7, \"ny\": 0.3}\n";
  // The run stops on reaching gameplay, so the progressions expected below are starts only, with
  // no completion.
  const GameRun first = RunGame("analytics", {"--seed", "3", "--fixed-dt", "0.02", "--quit-on", "gameplay"}, swipe);
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  // The size check at the end counts the first run's trace events alone, so it also requires that
  // this start, without its dependencies, adds nothing to the queue.
  const GameRun second = RunGameAgain("analytics", With(kShortRun, {"--analytics-deps", "missing"}));
  ASSERT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_NE(second.output.find("Could not resolve all Firebase dependencies: missing"), std::string::npos) << second.output;

  engine::AnalyticsQueue queue(PrefsFolderOf("analytics"));
  const std::vector<engine::QueuedEvent> events = queue.Events();
  std::vector<std::string> progressions;
  for (const auto& e : events) {
    if (e.kind == "progression") progressions.push_back(e.status + ":" + e.name);
    EXPECT_EQ(e.session.size(), 16u);
    EXPECT_EQ(e.time.size(), 24u) << e.time;
  }
  const std::vector<std::string> expected = {"start:Level1", "start:Level1 Stage1"};
  EXPECT_EQ(progressions, expected);
  // Each trace analytics event of the run is in the queue.
  EXPECT_EQ(events.size(), first.Events("analytics").size());
}
