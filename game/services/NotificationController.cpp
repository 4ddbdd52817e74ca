/*
 * Schedules reminder notifications for the time the player is away and withdraws them on return.
 * Awake fills the text pools, Start registers the channel, subscribes to received notifications
 * and clears what is pending, and then pause and quit schedule while resume cancels. Each reminder
 * draws a random text from a pool and goes through Send to the platform service. Without that
 * service the scheduling does nothing.
 */
#include "game/services/NotificationController.h"

#include "engine/core/Log.h"
#include "engine/platform/LocalClock.h"

HW_REGISTER_COMPONENT(NotificationController);

void NotificationController::DeclareFields(engine::Fields<NotificationController>& f) {
  f.Add("defaultChannel", &NotificationController::defaultChannel);
}

// Covers destruction without a preceding OnDestroy; a second Unsubscribe does nothing.
NotificationController::~NotificationController() { Unsubscribe(); }

// Looked up on every use and null when this component has no scene, so callers must check it.
engine::LocalNotifications* NotificationController::Service() const {
  engine::Scene* s = sceneOrNull();
  return s ? s->FindService<engine::LocalNotifications>() : nullptr;
}

void NotificationController::Awake() {
  // The keys 8, 12 and 24 are the ones SchduleNotifications asks for; a new interval there needs a
  // pool here.
  predefinedMessages[8] = {
      {"It's fun. 🥳", "Can you defeat zombies now?"},
      {"Enjoy life.", "Zombies are waiting for you!"},
      {"Use your power! 💪", "Fight zombies now."},
      {"Some one is here!", "New levels are waiting for you."},
      {"Fun is every where.", "Time to play!"},
      {"Make your choice! ✅", "Which level do you like more?"},
      {"Did you know? 🤔", "It's time to challenge yourself."},
  };
  predefinedMessages[12] = {
      {"Hi, are you free now? 🌺", "Come and play. New levels are waiting for you."},
      {"Love is every where. 😍", "Let's help with your stress."},
      {"it's time! 🕧", "Play with a canon and enjoy!"},
      {"It's important! ❗️", "Play and get relaxed."},
  };
  predefinedMessages[24] = {
      {"Play time! 🎁", "Defeat zombies and receive your coins"},
      {"Hi,are you free now? 🌺", "Lots of levels are prepared for you. Come and play!"},
      {"It's a pleasure. ❤️", "Enjoy Hordeway."},
      {"Time to collect 🎁", "Here is your free daily reward."},
      {"New prize is ready. 🎁", "Check out your free gift box!"},
      {"Your Prize is ready. 🎁", "There is a treasure in your chest, Come and get it."},
      {"Play time! 🕧", "Don't miss chance to get your free chest"},
  };
}

void NotificationController::Start() {
  engine::LocalNotifications* service = Service();
  if (!service) return;
  engine::NotificationChannel channel;
  channel.id = defaultChannel;
  channel.name = "Default Channel";
  channel.description = "For Generic notifications";
  channel.importance = engine::NotificationImportance::Default;
  // Registered before anything is sent, because Send names this channel for each reminder.
  service->RegisterChannel(channel);
  // Drops an earlier connection first, so running Start again doesn't leave two handlers.
  Unsubscribe();
  subscribed_ = service;
  // The handler captures this, so it must be disconnected before the controller goes away.
  receivedConnection_ = service->notificationReceived.Connect([this](const engine::LocalNotification&) {
    // Nothing to act on yet; asking keeps the service's record of what opened the game current.
    if (engine::LocalNotifications* s = Service()) s->GetLastNotificationIntent();
  });
  // Clears reminders left from an earlier run, now that the player is back.
  CancelNotifications();
}

void NotificationController::OnApplicationPause(bool paused) {
  if (paused) SchduleNotifications();
  else CancelNotifications();
}

void NotificationController::OnApplicationQuit() { SchduleNotifications(); }

void NotificationController::OnDestroy() { Unsubscribe(); }

// Uses the remembered service instead of a new lookup, since the scene may be gone by now.
// Clearing the pointer makes repeated calls harmless.
void NotificationController::Unsubscribe() {
  if (subscribed_) subscribed_->notificationReceived.Disconnect(receivedConnection_);
  subscribed_ = nullptr;
}

// Returns the service's id for the notification, or 0 when there is no service.
int32_t NotificationController::Send(const std::string& title, const std::string& body, const std::string& channelId,
                                     engine::LocalDateTime fireTime) {
  engine::LocalNotifications* service = Service();
  if (!service) return 0;
  engine::LocalNotification notification;
  notification.title = title;
  notification.text = body;
  notification.fireTime = fireTime;
  return service->SendNotification(notification, channelId);
}

// The two numbers are separate: hours picks the text pool, firetime is the delay from now. (12,
// 20) takes a text from the 12 pool and fires in 20 hours.
int32_t NotificationController::SchduleMessage(int32_t hours, int32_t firetime) {
  const NotificationMessage message = GetRandomMessage(hours);
  const engine::LocalDateTime now = engine::LocalClockOf(scene()).Now();
  return Send(message.title, message.body, defaultChannel, now + std::chrono::hours{firetime});
}

void NotificationController::SchduleNotifications() {
  if (!Service()) return;  // nothing to schedule with, and no message drawn for nothing
  // The pool number is the gap since the previous reminder: 8 hours, 12 more make 20, and 24 more
  // make 44.
  SchduleMessage(8, 8);
  SchduleMessage(12, 20);
  // Runs from 44 to 356 in daily steps, 14 reminders, since 380 is excluded. With the two above,
  // one call schedules 16.
  for (int32_t at = 44; at < 380; at += 24) SchduleMessage(24, at);
}

void NotificationController::CancelNotifications() {
  if (engine::LocalNotifications* service = Service()) service->CancelAllNotifications();
}

NotificationMessage NotificationController::GetRandomMessage(int32_t hours) {
  // Uses find, not the index operator, which would add an empty pool for an unknown key.
  auto it = predefinedMessages.find(hours);
  if (it == predefinedMessages.end() || it->second.empty()) {
    engine::Log::Warning("no notification texts for " + std::to_string(hours) + " hours");
    return {};
  }
  const std::vector<NotificationMessage>& list = it->second;
  // Each draw is independent, so the same text can come up on several days. The pool isn't empty
  // here, so there is an index to draw.
  return list[static_cast<size_t>(random().Range(0, static_cast<int>(list.size())))];
}
