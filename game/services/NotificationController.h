#pragma once
// Reminders for players who have stopped playing. Whenever the application goes to the
// background (or quits) sixteen notifications are scheduled over the next fifteen days, each
// with a text drawn from its delay group; whenever it comes back (or starts) they are all
// cancelled, so a player who is playing is never reminded to play.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/LocalNotifications.h"
#include "game/services/NotificationMessage.h"

class NotificationController : public engine::Component {
  HW_COMPONENT(NotificationController, engine::Component)
 public:
  static void DeclareFields(engine::Fields<NotificationController>& f);

  std::string defaultChannel = "hordeway_channel";  ///< every reminder goes to this channel
  /// The texts, keyed by their delay group in hours (8, 12, 24); filled at creation.
  std::map<int32_t, std::vector<NotificationMessage>> predefinedMessages;

  ~NotificationController() override;

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  /// Schedules one notification; the service's id, or 0 without a service.
  int32_t Send(const std::string& title, const std::string& body, const std::string& channelId,
               engine::LocalDateTime fireTime);
  /// A random text of the group `hours`, firing `firetime` hours from now.
  int32_t SchduleMessage(int32_t hours, int32_t firetime);
  /// The whole series: after 8 and 20 hours, then every 24 hours from 44 to 356.
  void SchduleNotifications();
  void CancelNotifications();
  NotificationMessage GetRandomMessage(int32_t hours);

 private:
  engine::LocalNotifications* Service() const;
  void Unsubscribe();

  engine::LocalNotifications* subscribed_ = nullptr;  ///< the service our handler is on
  int receivedConnection_ = 0;
};
