/*
 * Holds scheduled notifications in a list and, when built over a preferences store, repeats each
 * change there through a short-lived ReminderStore. Ids come from one rising counter, restored
 * together with the list, and Deliver uses them to find the entry to fire. Scheduling and
 * cancelling also emit telemetry, whereas delivery raises only the signal.
 */
#include "engine/platform/DesktopNotifications.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/ReminderStore.h"
#include "engine/platform/Telemetry.h"

namespace engine {

DesktopNotifications::DesktopNotifications(Prefs& store) : store_(&store) {
  ReminderStore stored(store);
  for (StoredReminder& r : stored.Load()) pending.push_back({r.id, std::move(r.channel), std::move(r.notification)});
  nextId_ = stored.NextId();
  // The counter must lie above every restored id: with a stored next id of 3 and a pending
  // reminder 7, it becomes 8.
  for (const Scheduled& s : pending) nextId_ = std::max(nextId_, s.id + 1);
}

void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
  // Registering a channel again updates it, as the service does.
  auto it = std::find_if(channels.begin(), channels.end(), [&](const NotificationChannel& c) { return c.id == channel.id; });
  if (it != channels.end()) *it = channel;
  else channels.push_back(channel);
}

int DesktopNotifications::SendNotification(const LocalNotification& notification, const std::string& channelId) {
  if (!FindChannel(channelId)) Log::Warning("notification sent on a channel that was never registered: " + channelId);
  const int id = nextId_++;
  pending.push_back({id, channelId, notification});
  // nextId_ has already moved on, so the store receives the id after this one: sending 1 stores 2.
  if (store_) ReminderStore(*store_).Append({id, channelId, notification}, nextId_);
  Telemetry::Emit("notification", {{"event", "scheduled"},
                                   {"id", id},
                                   {"channel", channelId},
                                   {"title", notification.title},
                                   {"body", notification.text},
                                   {"fireTime", FormatLocalDateTime(notification.fireTime)}});
  return id;
}

void DesktopNotifications::CancelAllNotifications() {
  ++cancelAllCalls;
  // Counted before the clear, because the event reports how many were dropped. The id counter is
  // not reset.
  const size_t cancelled = pending.size();
  pending.clear();
  if (store_) ReminderStore(*store_).Clear();
  Telemetry::Emit("notification", {{"event", "cancelled"}, {"count", cancelled}});
}

std::optional<NotificationIntent> DesktopNotifications::GetLastNotificationIntent() {
  ++intentQueries;
  return openedBy;
}

bool DesktopNotifications::Deliver(int id) {
  auto it = std::find_if(pending.begin(), pending.end(), [id](const Scheduled& s) { return s.id == id; });
  if (it == pending.end()) return false;
  // Copied because the erase destroys the entry. Listeners run last, so they find the list and the
  // store already updated and may schedule again without disturbing the iterator.
  const LocalNotification delivered = it->notification;
  pending.erase(it);
  if (store_) {
    // A delivered one is no longer pending.
    std::vector<StoredReminder> rest;
    for (const Scheduled& s : pending) rest.push_back({s.id, s.channel, s.notification});
    ReminderStore(*store_).Replace(rest);
  }
  notificationReceived.Emit(delivered);
  return true;
}

// The pointer goes into the channels vector, so registering a new channel may invalidate it.
const NotificationChannel* DesktopNotifications::FindChannel(const std::string& id) const {
  for (const NotificationChannel& c : channels)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace engine
