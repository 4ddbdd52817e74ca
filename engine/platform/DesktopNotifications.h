#pragma once
// The desktop's notification service: nothing pops up; it keeps what is scheduled, so tests can
// read it, and reports every schedule and cancel to the trace as "notification" events.

#include <string>
#include <vector>

#include "engine/platform/LocalNotifications.h"

namespace engine {

class DesktopNotifications final : public LocalNotifications {
 public:
  struct Scheduled {
    int id;
    std::string channel;
    LocalNotification notification;
  };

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
};

}  // namespace engine
