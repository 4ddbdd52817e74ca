#pragma once
// The platform's local-notification service as the game reaches it: channels, notifications
// scheduled for a local date and time, cancelling them, and what opened the application. The
// application (or a test) registers one with Scene::SetService; with none registered the game
// schedules nothing. Every call and event is on the main thread.

#include <optional>
#include <string>

#include "engine/core/Signal.h"
#include "engine/platform/LocalClock.h"

namespace engine {

/// The service's importance levels (1 is unused).
enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret, Private, Public };

/// A channel made from an id, a name, a description and an importance; the rest are the usual
/// defaults of such a channel.
struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  bool canShowBadge = true;
  bool enableVibration = true;
  bool enableLights = false;
  bool canBypassDnd = false;
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Public;
};

/// A notification as the game builds it: what it says and when it fires, once.
struct LocalNotification {
  std::string title;
  std::string text;
  LocalDateTime fireTime{};
  std::string intentData;  ///< handed back when the player opens the application through it
};

/// The notification that opened the application.
struct NotificationIntent {
  int id = 0;
  std::string channel;
  LocalNotification notification;
};

class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  /// Schedules `notification` on a registered channel; returns the id the service gave it.
  virtual int SendNotification(const LocalNotification& notification, const std::string& channelId) = 0;
  /// Every notification of the application, scheduled or shown.
  virtual void CancelAllNotifications() = 0;
  virtual std::optional<NotificationIntent> GetLastNotificationIntent() = 0;

  /// A notification fired while the application was in the foreground.
  Signal<const LocalNotification&> notificationReceived;
};

}  // namespace engine
