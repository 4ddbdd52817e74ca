/*
 * Checks how NotificationController schedules reminders when the game is paused or quit and
 * cancels them when it starts or resumes. The tests send these events through the scene and read
 * the result from a desktop notification service that keeps its pending list in memory. A fixed
 * clock makes the fire times exact, and further scenes can share the same service to act as later
 * runs of the game.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/platform/DesktopNotifications.h"
#include "engine/platform/LocalClock.h"
#include "engine/platform/Telemetry.h"
#include "game/services/NotificationController.h"
#include "support/SceneFixture.h"

using engine::MakeLocalDateTime;

namespace {
// The service and the clock are declared before the scene that uses them, so they are destroyed
// after it.
struct NotificationFixture {
  NotificationFixture() {
    f.scene.SetService<engine::LocalNotifications>(&service);
    f.scene.SetService<engine::LocalClock>(&clock);
  }
  /// A controller as the boot template places it, started.
  NotificationController& Place(SceneFixture& in) {
    // Takes the scene as a parameter so that a controller can also be placed in a second scene, as
    // a later run.
    NotificationController& c = in.scene.CreateObject("Notifications").AddComponent<NotificationController>();
    in.Frames(1);
    return c;
  }
  static std::vector<engine::LocalDateTime> FireTimes(const std::vector<engine::DesktopNotifications::Scheduled>& list) {
    std::vector<engine::LocalDateTime> out;
    for (const auto& s : list) out.push_back(s.notification.fireTime);
    return out;
  }

  engine::DesktopNotifications service;
  engine::FixedLocalClock clock{MakeLocalDateTime(2024, 3, 1, 10, 0)};
  SceneFixture f;
};
}  // namespace

TEST(NotificationController, StartRegistersTheChannelAndCancelsWhatWasLeftScheduled) {
  NotificationFixture n;
  // Sent before any controller exists, so it can only be the start that clears it.
  n.service.SendNotification({"left over", "from the last run", MakeLocalDateTime(2024, 3, 2), ""}, "hordeway_channel");
  n.Place(n.f);
  ASSERT_EQ(n.service.channels.size(), 1u);
  const engine::NotificationChannel& channel = n.service.channels[0];
  EXPECT_EQ(channel.id, "hordeway_channel");
  EXPECT_EQ(channel.name, "Default Channel");
  EXPECT_EQ(channel.description, "For Generic notifications");
  EXPECT_EQ(channel.importance, engine::NotificationImportance::Default);
  EXPECT_TRUE(channel.canShowBadge && channel.enableVibration);
  EXPECT_FALSE(channel.enableLights || channel.canBypassDnd);
  EXPECT_EQ(channel.lockScreenVisibility, engine::LockScreenVisibility::Public);
  EXPECT_TRUE(n.service.pending.empty());
}

TEST(NotificationController, PausingAtTenSchedulesSixteenRemindersOverFifteenDays) {
  NotificationFixture n;
  n.Place(n.f);
  int scheduledEvents = 0;
  const int listening = engine::Telemetry::Events().Connect([&](const nlohmann::json& e) {
    scheduledEvents += e["type"] == "notification" && e["event"] == "scheduled";
  });
  n.f.scene.SendApplicationPause(true);
  // The listener refers to a local counter, so it must be removed before the test returns.
  engine::Telemetry::Events().Disconnect(listening);

  std::vector<engine::LocalDateTime> expected = {MakeLocalDateTime(2024, 3, 1, 18), MakeLocalDateTime(2024, 3, 2, 6)};
  // Each delay counts from the reminder before it: 10:00 plus 8 hours is 18:00, plus 12 is 06:00
  // on the 2nd, then 24 more each time gives 06:00 on the 3rd to the 16th. That makes 2 + 14 = 16,
  // and the comparison checks their order too.
  for (unsigned day = 3; day <= 16; ++day) expected.push_back(MakeLocalDateTime(2024, 3, day, 6));
  EXPECT_EQ(NotificationFixture::FireTimes(n.service.pending), expected);
  EXPECT_EQ(scheduledEvents, 16);
  for (const auto& s : n.service.pending) EXPECT_EQ(s.channel, "hordeway_channel");

  n.f.scene.SendApplicationPause(false);
  EXPECT_TRUE(n.service.pending.empty()) << "resuming cancels them";
}

TEST(NotificationController, APauseThenAQuitSchedulesTwiceAndTheNextStartCancelsAll) {
  NotificationFixture n;
  n.Place(n.f);
  n.f.scene.SendApplicationPause(true);
  n.clock.now += std::chrono::minutes{5};
  n.f.scene.SendApplicationQuit();
  // Quitting does not clear what the pause scheduled, so two sets of 16 are waiting.
  EXPECT_EQ(n.service.pending.size(), 32u);

  SceneFixture nextRun;
  // Only the service is handed on; this run just starts and schedules nothing, so it gets no fixed
  // clock.
  nextRun.scene.SetService<engine::LocalNotifications>(&n.service);
  n.Place(nextRun);
  EXPECT_TRUE(n.service.pending.empty());
}

TEST(NotificationController, EveryReminderCarriesATextOfItsDelayGroupAndEveryTextComesUp) {
  NotificationFixture n;
  NotificationController& controller = n.Place(n.f);
  // Mirrors the delays by position in the pending list: the first reminder takes its text from the
  // 8-hour group, the second from the 12-hour group and the other fourteen from the 24-hour group.
  const auto groupOf = [](size_t index) { return index == 0 ? 8 : index == 1 ? 12 : 24; };
  std::map<int, std::set<std::string>> seen;
  // Each round draws one text for 8 hours, one for 12 and fourteen for 24, so forty rounds give
  // even the small groups forty chances to show every text.
  for (int round = 0; round < 40; ++round) {
    n.f.scene.SendApplicationPause(true);
    for (size_t i = 0; i < n.service.pending.size(); ++i) {
      const auto& note = n.service.pending[i].notification;
      const auto& group = controller.predefinedMessages.at(groupOf(i));
      EXPECT_NE(std::find(group.begin(), group.end(), NotificationMessage(note.title, note.text)), group.end())
          << note.title << " / " << note.text;
      seen[groupOf(i)].insert(note.text);
    }
    // Clears the pending list, so positions in the next round start at 0 again and groupOf stays
    // right.
    n.f.scene.SendApplicationPause(false);
  }
  for (int hours : {8, 12, 24}) EXPECT_EQ(seen[hours].size(), controller.predefinedMessages.at(hours).size()) << hours;
  EXPECT_TRUE(seen[24].count("Enjoy Hordeway."));
}

TEST(NotificationController, ANotificationArrivingWhileTheGameRunsAsksWhatOpenedTheGame) {
  NotificationFixture n;
  n.Place(n.f);
  n.f.scene.SendApplicationPause(true);
  ASSERT_TRUE(n.service.Deliver(n.service.pending.front().id));
  // The count runs from the creation of the service, so it also shows that starting and pausing
  // did not ask.
  EXPECT_EQ(n.service.intentQueries, 1);
}
