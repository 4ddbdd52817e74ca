#pragma once
// The desktop's notification service: nothing pops up; it keeps what is scheduled, so tests can
// read it, and reports every schedule and cancel to the trace as "notification" events. Given a
// preferences store it keeps the schedule there too, so a later run (and `hordeway --reminders`)
// sees what an earlier one left pending.

#include <string>
#include <vector>

#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Prefs.h"

namespace engine {

class DesktopNotifications final : public LocalNotifications {
 public:
  struct Scheduled {
    int id;
    std::string channel;
    LocalNotification notification;
  };

  DesktopNotifications() = default;
  /// Restores what `store` holds and keeps every later change there (committed with the store's
  /// next Save). The store must outlive the service.
  explicit DesktopNotifications(Prefs& store);

  void RegisterChannel(const NotificationChannel& channel) override;
  int SendNotification(const LocalNotification& notification, const std::string& channelId) override;
  void CancelAllNotifications() override;
  std::optional<NotificationIntent> GetLastNotificationIntent() override;

  /// Fires a scheduled notification while the game runs (tests): it leaves `pending` and
  /// `notificationReceived` is raised. False when no pending one has that id.
  bool Deliver(int id);

  const NotificationChannel* FindChannel(const std::string& id) const;

  std::vector<NotificationChannel> channels;
  std::vector<Scheduled> pending;  ///< scheduled and not cancelled, in the order sent
  int cancelAllCalls = 0;
  int intentQueries = 0;
  std::optional<NotificationIntent> openedBy;  ///< what "opened" the application (tests)

 private:
  int nextId_ = 1;
  Prefs* store_ = nullptr;
};

}  // namespace engine
