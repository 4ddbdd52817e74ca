// The desktop stand-ins that keep state between runs: the reminder schedule in the preferences
// store, and the analytics event queue in a SQLite file of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsQueue.h"
#include "engine/platform/DesktopAnalytics.h"
#include "engine/platform/DesktopNotifications.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Telemetry.h"
#include "support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Each test gets its own folder, and opening a second store on it stands for the next run of the
// game.
struct Folder : TempFolder {
  Folder() : TempFolder("hordeway-services") {}
};

// Minutes and seconds are not zero, so a store that dropped either would fail the comparison of
// fire times.
LocalNotification Note(const std::string& title, const std::string& body, int hour) {
  return {title, body, MakeLocalDateTime(2024, 3, 1, hour, 30, 15), ""};
}

/// Writes `reminders` into `prefs` the way older builds kept them: integers under "reminders.*",
/// texts four bytes per integer.
void WritePackedReminders(Prefs& prefs, const std::vector<DesktopNotifications::Scheduled>& reminders, int nextId) {
  // The byte count is stored apart because the last chunk is padded with zeros. "abcde" gives a
  // count of 5, chunk 0 with "abcd" (first byte lowest, 0x64636261) and chunk 1 with "e" (101). An
  // empty text stores only its count. Going through unsigned char keeps bytes above 127, as in the
  // emoji, from spreading their sign over the other bytes.
  auto text = [&](const std::string& key, const std::string& value) {
    prefs.SetInt(key + ".bytes", static_cast<int>(value.size()));
    for (size_t chunk = 0; chunk * 4 < value.size(); ++chunk) {
      uint32_t packed = 0;
      for (size_t b = 0; b < 4 && chunk * 4 + b < value.size(); ++b)
        packed |= uint32_t(static_cast<unsigned char>(value[chunk * 4 + b])) << (8 * b);
      // Copies the bits unchanged, so a chunk whose top bit is set becomes a negative integer and
      // loses nothing.
      int32_t asInt;
      std::memcpy(&asInt, &packed, sizeof asInt);
      prefs.SetInt(key + "." + std::to_string(chunk), asInt);
    }
  };
  for (size_t i = 0; i < reminders.size(); ++i) {
    const std::string key = "reminders." + std::to_string(i) + ".";
    // Floor rounds down before the epoch too, so the second of the day is never negative: one
    // second before 1970 is day -1, second 86399.
    const auto day = std::chrono::floor<std::chrono::days>(reminders[i].notification.fireTime);
    prefs.SetInt(key + "id", reminders[i].id);
    prefs.SetInt(key + "day", static_cast<int>(day.time_since_epoch().count()));
    prefs.SetInt(key + "second", static_cast<int>((reminders[i].notification.fireTime - day).count()));
    text(key + "channel", reminders[i].channel);
    text(key + "title", reminders[i].notification.title);
    text(key + "body", reminders[i].notification.text);
  }
  prefs.SetInt("reminders.count", static_cast<int>(reminders.size()));
  prefs.SetInt("reminders.nextId", nextId);
}

/// The keys of the "prefs" table of the file in `dir` that start with `prefix`, read with SQLite itself.
int StoredKeys(const fs::path& file, const std::string& prefix) {
  sqlite3* db = nullptr;
  // Opened read-only, so the check can neither create the file nor change it.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // Comparing the start of the key takes the prefix literally, whereas LIKE would treat an
  // underscore or a percent sign as a wildcard.
  sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE substr(key, 1, ?1) = ?2", -1, &stmt, nullptr);
  sqlite3_bind_int(stmt, 1, static_cast<int>(prefix.size()));
  sqlite3_bind_text(stmt, 2, prefix.c_str(), -1, SQLITE_TRANSIENT);
  // If the open or the query failed there is no row, and -1 fails every comparison the tests make.
  const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

void ExpectSameReminders(const std::vector<DesktopNotifications::Scheduled>& got,
                         const std::vector<DesktopNotifications::Scheduled>& want, const std::string& what) {
  // Ends this helper when the sizes differ, before the loop could index past the shorter list. The
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].id, want[i].id) << what;
    EXPECT_EQ(got[i].channel, want[i].channel) << what;
    EXPECT_EQ(got[i].notification.title, want[i].notification.title) << what;
    EXPECT_EQ(got[i].notification.text, want[i].notification.text) << what;
    EXPECT_EQ(got[i].notification.fireTime, want[i].notification.fireTime) << what;
  }
}

/// Collects the trace's "notification" events while it lives.
struct NotificationEvents {
  NotificationEvents() {
    // The handler captures `this`, so the destructor has to disconnect it before the object goes
    // away.
    id = Telemetry::Events().Connect([this](const nlohmann::json& e) {
      // The default keeps an event without a type from throwing.
      if (e.value("type", "") == "notification") events.push_back(e);
    });
  }
  ~NotificationEvents() { Telemetry::Events().Disconnect(id); }
  std::vector<nlohmann::json> events;
  int id = 0;
};
}  // namespace

TEST(DesktopNotificationsStore, TheNextRunRestoresAndCancelsWhatTheLastOneScheduled) {
  Folder dir;
  std::vector<DesktopNotifications::Scheduled> scheduled;
  {
    Prefs prefs(dir.str());
    DesktopNotifications service(prefs);
    service.RegisterChannel({"hordeway_channel", "Default Channel", "For Generic notifications"});
    service.SendNotification(Note("It's fun. 🥳", "Can you defeat zombies now?", 18), "hordeway_channel");
    service.SendNotification(Note("", "", 6), "hordeway_channel");  // empty texts read back empty
    service.SendNotification(Note("Hi,are you free now? 🌺", "Lots of levels are prepared for you. Come and play!", 23),
                             "hordeway_channel");
    // Copied now, because the service and its list end with this block.
    scheduled = service.pending;
    // Saved explicitly and checked, so the second run reads what is known to be on disk.
    ASSERT_TRUE(prefs.Save());
  }
  Prefs prefs(dir.str());
  DesktopNotifications next(prefs);
  ExpectSameReminders(next.pending, scheduled, "restored");
  EXPECT_EQ(StoredKeys(dir.path / Prefs::kFileName, "reminders."), 1) << "only the next id is among the values";
  // Ids are never reused across runs.
  next.RegisterChannel({"hordeway_channel", "Default Channel", "For Generic notifications"});
  // The new id follows the last one given, even though it comes from a different service object.
  EXPECT_EQ(next.SendNotification(Note("a", "b", 1), "hordeway_channel"), scheduled.back().id + 1);
  // Delivering one leaves the rest stored.
  ASSERT_TRUE(next.Deliver(scheduled[1].id));
  {
    // Connected only now, so the sends and the delivery above are not among the collected events.
    NotificationEvents trace;
    next.CancelAllNotifications();
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0]["count"], 3) << "two restored and one new, one delivered";
  }
  ASSERT_TRUE(prefs.Save());
  // A third store on the same folder shows that the cancel reached the disk, not only the lists in
  // memory.
  Prefs reopened(dir.str());
  EXPECT_TRUE(DesktopNotifications(reopened).pending.empty());
  EXPECT_TRUE(reopened.reminders().empty()) << "cancelling leaves no stale entries behind";
}

// A store from a build that packed the schedule into integers: the first open moves it into the
// reminders table and removes the old keys in one commit; later opens have nothing to move.
TEST(DesktopNotificationsStore, RemindersInTheOlderPackedFormMoveIntoTheirTableOnce) {
  Folder dir;
  // The entries sit at the edges of the packed form: no chunks, exactly full chunks, one byte over
  // ("abcde"), a zero byte inside a text, and a time before 1970. The ids have a gap, so they must
  // be read rather than counted.
  const std::vector<DesktopNotifications::Scheduled> old = {
      {3, "hordeway_channel", Note("It's fun. 🥳", "Can you defeat zombies now?", 18)},
      {4, "hordeway_channel", Note("", "", 6)},                        // empty texts
      {5, "c", Note("abcd", std::string(4096, 'z'), 0)},              // a whole last chunk; the longest text
      {9, "c", {"abcde", std::string("nul\0inside", 11), MakeLocalDateTime(1969, 12, 31, 23, 59, 59), ""}},
  };
  {
    Prefs prefs(dir.str());
    prefs.SetInt("currencyBalance", 900);
    // The next id of 12 is not the highest id plus one (10), so the check at the end can tell a
    // stored value from a computed one.
    WritePackedReminders(prefs, old, 12);
    ASSERT_TRUE(prefs.Save());
  }
  const fs::path file = dir.path / Prefs::kFileName;
  // Confirms the old form is really there before the move. The 4096-byte text alone takes 1024
  // chunk keys.
  ASSERT_GT(StoredKeys(file, "reminders."), 20);
  {
    // Set up before the store opens, because the move happens while it is opening.
    LogCapture log;
    Prefs prefs(dir.str());
    EXPECT_EQ(log.CountAtLeast(LogLevel::Warning), 0);
    EXPECT_EQ(prefs.commits(), 1u) << "one transaction";
    EXPECT_FALSE(prefs.hasUnsavedChanges());
    EXPECT_EQ(StoredKeys(file, "reminders."), 1) << "the old keys are gone, the next id stays";
    // Values that have nothing to do with reminders must come through the move unchanged.
    EXPECT_EQ(prefs.GetInt("currencyBalance"), 900);
  }
  Prefs prefs(dir.str());
  EXPECT_EQ(prefs.commits(), 0u) << "nothing left to move";
  DesktopNotifications service(prefs);
  ExpectSameReminders(service.pending, old, "moved");
  service.RegisterChannel({"c", "C", "c"});
  EXPECT_EQ(service.SendNotification(Note("next", "one", 1), "c"), 12) << "ids go on from the stored next id";
  NotificationEvents trace;
  service.CancelAllNotifications();
  ASSERT_EQ(trace.events.size(), 1u);
  // Four moved and one new.
  EXPECT_EQ(trace.events[0]["count"], 5);
}

// Older entries that do not read back whole: the file is a bad one, kept aside with all it held;
// the values and the entries that did read go on in a fresh store.
TEST(DesktopNotificationsStore, AStoreWhoseOlderRemindersDoNotReadBackIsMovedAsideLosingNothing) {
  struct Case {
    const char* what;
    // Applied to a correctly packed store just before it is saved, so each case differs from a
    // good file in one way.
    std::function<void(Prefs&)> spoil;
    std::vector<int> kept;  ///< ids of the entries that go on
  };
  // An entry that reads whole goes on, and one that does not is left out. A missing title chunk
  // costs entry 1 only, and a count of two billion still yields the two real entries. Where two
  // entries share an id the first is kept, and a negative count yields none.
  const std::vector<Case> cases = {
      {"a chunk of a title is gone", [](Prefs& p) { p.DeleteKey("reminders.0.title.0"); }, {2}},
      {"the count says more than is stored", [](Prefs& p) { p.SetInt("reminders.count", 2'000'000'000); }, {1, 2}},
      {"a key of no entry", [](Prefs& p) { p.SetInt("reminders.7.id", 70); }, {1, 2}},
      {"a text longer than the form allows", [](Prefs& p) { p.SetInt("reminders.1.body.bytes", 5000); }, {1}},
      {"two entries with one id", [](Prefs& p) { p.SetInt("reminders.1.id", 1); }, {1}},
      {"a negative count", [](Prefs& p) { p.SetInt("reminders.count", -1); }, {}},
  };
  for (const Case& c : cases) {
    Folder dir;
    const std::vector<DesktopNotifications::Scheduled> old = {{1, "c", Note("one", "first", 8)},
                                                               {2, "c", Note("two", "second", 9)}};
    {
      Prefs prefs(dir.str());
      prefs.SetInt("currencyBalance", 900);
      WritePackedReminders(prefs, old, 3);
      c.spoil(prefs);
      ASSERT_TRUE(prefs.Save());
    }
    {
      LogCapture log;
      // The first open does the whole repair: it moves the bad file aside and starts the fresh
      // store. Exactly one error is logged for it.
      Prefs prefs(dir.str());
      ASSERT_FALSE(prefs.movedAsidePath().empty()) << c.what;
      EXPECT_EQ(log.Count("reminders in the older form", LogLevel::Error), 1) << c.what;
      EXPECT_EQ(log.CountAtLeast(LogLevel::Error), 1) << c.what;
      EXPECT_GT(StoredKeys(prefs.movedAsidePath(), "reminders.0."), 0) << c.what << ": the bad file keeps its entries";
    }
    // Opening again must find a good store, with nothing left to move aside and the rescued values
    // already saved.
    Prefs prefs(dir.str());
    EXPECT_TRUE(prefs.movedAsidePath().empty()) << c.what;
    EXPECT_EQ(prefs.GetInt("currencyBalance"), 900) << c.what;
    EXPECT_EQ(prefs.GetInt("reminders.nextId"), 3) << c.what;
    // Just the next id is left among the values. The kept entries are read through reminders()
    // below.
    EXPECT_EQ(StoredKeys(dir.path / Prefs::kFileName, "reminders."), 1) << c.what;
    std::vector<int> ids;
    for (const Prefs::Reminder& r : prefs.reminders()) ids.push_back(r.id);
    EXPECT_EQ(ids, c.kept) << c.what;
  }
}

TEST(AnalyticsQueue, KeepsTheNewestEventsUpToItsCapacityAcrossRuns) {
  Folder dir;
  {
    AnalyticsQueue queue(dir.str(), 3);
    ASSERT_TRUE(queue.open());
    // The fourth push goes over the capacity of 3 and drops e1. The push after reopening drops e2,
    // which leaves e3, e4 and Level1.
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(queue.Push({0, "s1", "t" + std::to_string(i), "app", "named", "e" + std::to_string(i), ""}));
  }
  AnalyticsQueue queue(dir.str(), 3);
  ASSERT_TRUE(queue.Push({0, "s2", "t5", "progression", "progression", "Level1", "start"}));
  const std::vector<QueuedEvent> events = queue.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "e3") << "the oldest two were dropped";
  EXPECT_EQ(events[1].name, "e4");
  EXPECT_EQ(events[2].name, "Level1");
  EXPECT_EQ(events[2].session, "s2");
  EXPECT_EQ(events[2].status, "start");
  EXPECT_LT(events[1].seq, events[2].seq) << "arrival order continues across runs";
  EXPECT_FALSE(fs::exists(dir.path / Prefs::kFileName)) << "the queue is not the preferences store";
}

TEST(AnalyticsQueue, EveryEventPushedBeforeACrashIsKept) {
  Folder dir;
  // Only a separate process can be killed without taking the test run down with it. The queue is
  // opened after the fork, so no SQLite connection is carried across it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AnalyticsQueue queue(dir.str());
    for (int i = 0; i < 20; ++i) queue.Push({0, "s", "t", "app", "named", "e" + std::to_string(i), ""});
    // SIGKILL cannot be caught, so nothing gets a chance to flush or close. Each push must already
    // have reached the file by itself.
    raise(SIGKILL);  // no destructor, no close
    // Reached only if the signal fails. It leaves without running the rest of the tests in the
    // child.
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Makes sure the child died from the signal: after a normal exit the checks below would prove
  // nothing about a crash.
  ASSERT_TRUE(WIFSIGNALED(status));
  // Opened once waitpid has returned, so the child is gone and holds no lock on the file.
  AnalyticsQueue queue(dir.str());
  const std::vector<QueuedEvent> events = queue.Events();
  ASSERT_EQ(events.size(), 20u);
  EXPECT_EQ(events.back().name, "e19");
}

TEST(AnalyticsQueue, ADamagedFileIsMovedAsideAndAFreshQueueStarted) {
  Folder dir;
  // Plain text lacks the header of a SQLite file, so it cannot be opened as a database.
  std::ofstream(dir.path / AnalyticsQueue::kFileName) << "this is not a database, but someone's data";
  LogCapture log;
  AnalyticsQueue queue(dir.str());
  ASSERT_TRUE(queue.open());
  EXPECT_TRUE(queue.Push({0, "s", "t", "app", "named", "e", ""}));
  EXPECT_EQ(queue.Events().size(), 1u);
  // The damaged file is renamed rather than deleted, and it takes the first number as its suffix.
  EXPECT_TRUE(fs::exists(dir.path / (std::string(AnalyticsQueue::kFileName) + ".bad-1")));
  EXPECT_EQ(log.Count("moved to", LogLevel::Error), 1);
}

TEST(DesktopAnalytics, QueuesEachEventWithTheSessionAndTime) {
  Folder dir;
  AnalyticsQueue queue(dir.str());
  int tick = 0;
  // The clock is passed in and moves on by one second per call. Event i must therefore carry
  // second i, which also shows that the clock is read exactly once per event.
  DesktopAnalytics analytics(&queue, [&tick] { return "2024-01-01T00:00:0" + std::to_string(tick++) + ".000Z"; });
  analytics.ProgressionEvent(ProgressionStatus::Complete, "Level2 Stage3");
  analytics.NamedEvent("PassedLevel1");
  analytics.DesignEvent("PassedLevel1");
  const std::vector<QueuedEvent> events = queue.Events();
  ASSERT_EQ(events.size(), 3u);
  // The columns are service, kind, name and status. A named event and a design event with the same
  // name differ in their first two columns.
  const char* expected[][4] = {{"progression", "progression", "Level2 Stage3", "complete"},
                               {"app", "named", "PassedLevel1", ""},
                               {"progression", "design", "PassedLevel1", ""}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].service, expected[i][0]);
    EXPECT_EQ(events[i].kind, expected[i][1]);
    EXPECT_EQ(events[i].name, expected[i][2]);
    EXPECT_EQ(events[i].status, expected[i][3]);
    EXPECT_EQ(events[i].session, analytics.sessionId());
    EXPECT_EQ(events[i].time, "2024-01-01T00:00:0" + std::to_string(i) + ".000Z");
  }
  EXPECT_EQ(analytics.sessionId().size(), 16u);
  // An analytics object can be made without a queue and still gets its own session id.
  EXPECT_NE(DesktopAnalytics(nullptr).sessionId(), analytics.sessionId()) << "each run has its own session";
  // Compares only the length, since the current time cannot be predicted: 24 characters, with
  // milliseconds and the final Z.
  EXPECT_EQ(DesktopAnalytics::NowUtc().size(), std::string("2024-01-01T00:00:00.000Z").size());
}
