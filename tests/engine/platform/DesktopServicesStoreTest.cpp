// The desktop stand-ins that keep state between runs: the reminder schedule in the preferences
// store, and the analytics event queue in a SQLite file of its own.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsQueue.h"
#include "engine/platform/DesktopAnalytics.h"
#include "engine/platform/DesktopNotifications.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Telemetry.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct Folder {
  fs::path path;
  Folder() {
    char tmpl[] = "/tmp/hordeway-services-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
};

LocalNotification Note(const std::string& title, const std::string& body, int hour) {
  return {title, body, MakeLocalDateTime(2024, 3, 1, hour, 30, 15), ""};
}

/// Collects the trace's "notification" events while it lives.
struct NotificationEvents {
  NotificationEvents() {
    id = Telemetry::Events().Connect([this](const nlohmann::json& e) {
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
    scheduled = service.pending;
    ASSERT_TRUE(prefs.Save());
  }
  Prefs prefs(dir.str());
  DesktopNotifications next(prefs);
  ASSERT_EQ(next.pending.size(), scheduled.size());
  for (size_t i = 0; i < scheduled.size(); ++i) {
    EXPECT_EQ(next.pending[i].id, scheduled[i].id);
    EXPECT_EQ(next.pending[i].channel, "hordeway_channel");
    EXPECT_EQ(next.pending[i].notification.title, scheduled[i].notification.title);
    EXPECT_EQ(next.pending[i].notification.text, scheduled[i].notification.text);
    EXPECT_EQ(next.pending[i].notification.fireTime, scheduled[i].notification.fireTime);
  }
  // Ids are never reused across runs.
  next.RegisterChannel({"hordeway_channel", "Default Channel", "For Generic notifications"});
  EXPECT_EQ(next.SendNotification(Note("a", "b", 1), "hordeway_channel"), scheduled.back().id + 1);
  // Delivering one leaves the rest stored.
  ASSERT_TRUE(next.Deliver(scheduled[1].id));
  {
    NotificationEvents trace;
    next.CancelAllNotifications();
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0]["count"], 3) << "two restored and one new, one delivered";
  }
  ASSERT_TRUE(prefs.Save());
  Prefs reopened(dir.str());
  EXPECT_TRUE(DesktopNotifications(reopened).pending.empty());
  EXPECT_FALSE(reopened.HasKey("reminders.0.id")) << "cancelling leaves no stale entries behind";
}

TEST(DesktopNotificationsStore, AnEntryThatDoesNotReadBackWholeIsDroppedNotGuessed) {
  Prefs prefs;
  {
    DesktopNotifications service(prefs);
    service.SendNotification(Note("one", "first", 8), "c");
    service.SendNotification(Note("two", "second", 9), "c");
  }
  prefs.DeleteKey("reminders.0.title.0");  // a chunk of the first title is gone
  LogCapture log;
  DesktopNotifications restored(prefs);
  ASSERT_EQ(restored.pending.size(), 1u);
  EXPECT_EQ(restored.pending[0].notification.title, "two");
  EXPECT_EQ(log.Count("incomplete", LogLevel::Warning), 1);
}

TEST(AnalyticsQueue, KeepsTheNewestEventsUpToItsCapacityAcrossRuns) {
  Folder dir;
  {
    AnalyticsQueue queue(dir.str(), 3);
    ASSERT_TRUE(queue.open());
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
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AnalyticsQueue queue(dir.str());
    for (int i = 0; i < 20; ++i) queue.Push({0, "s", "t", "app", "named", "e" + std::to_string(i), ""});
    raise(SIGKILL);  // no destructor, no close
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  AnalyticsQueue queue(dir.str());
  const std::vector<QueuedEvent> events = queue.Events();
  ASSERT_EQ(events.size(), 20u);
  EXPECT_EQ(events.back().name, "e19");
}

TEST(AnalyticsQueue, ADamagedFileIsMovedAsideAndAFreshQueueStarted) {
  Folder dir;
  std::ofstream(dir.path / AnalyticsQueue::kFileName) << "this is not a database, but someone's data";
  LogCapture log;
  AnalyticsQueue queue(dir.str());
  ASSERT_TRUE(queue.open());
  EXPECT_TRUE(queue.Push({0, "s", "t", "app", "named", "e", ""}));
  EXPECT_EQ(queue.Events().size(), 1u);
  EXPECT_TRUE(fs::exists(dir.path / (std::string(AnalyticsQueue::kFileName) + ".bad-1")));
  EXPECT_EQ(log.Count("moved to", LogLevel::Error), 1);
}

TEST(DesktopAnalytics, QueuesEachEventWithTheSessionAndTime) {
  Folder dir;
  AnalyticsQueue queue(dir.str());
  int tick = 0;
  DesktopAnalytics analytics(&queue, [&tick] { return "2024-01-01T00:00:0" + std::to_string(tick++) + ".000Z"; });
  analytics.ProgressionEvent(ProgressionStatus::Complete, "Level2 Stage3");
  analytics.NamedEvent("PassedLevel1");
  analytics.DesignEvent("PassedLevel1");
  const std::vector<QueuedEvent> events = queue.Events();
  ASSERT_EQ(events.size(), 3u);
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
  EXPECT_NE(DesktopAnalytics(nullptr).sessionId(), analytics.sessionId()) << "each run has its own session";
  EXPECT_EQ(DesktopAnalytics::NowUtc().size(), std::string("2024-01-01T00:00:00.000Z").size());
}
