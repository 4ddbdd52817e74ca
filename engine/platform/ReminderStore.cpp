/*
 * Translates between the notification service's reminders and the rows Prefs holds in memory;
 * every change hands Prefs a complete new list, and committing is left to the caller.
 */
#include "engine/platform/ReminderStore.h"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {
constexpr const char* kNextId = "reminders.nextId";

Prefs::Reminder ToRow(const StoredReminder& r) {
  return {r.id, r.notification.fireTime.time_since_epoch().count(), r.channel, r.notification.title, r.notification.text};
}
}  // namespace

std::vector<StoredReminder> ReminderStore::Load() const {
  std::vector<StoredReminder> out;
  for (const Prefs::Reminder& row : prefs_.reminders()) {
    StoredReminder r;
    r.id = row.id;
    r.channel = row.channel;
    r.notification.title = row.title;
    r.notification.text = row.body;
    r.notification.fireTime = LocalDateTime(std::chrono::seconds(row.fireTime));
    out.push_back(std::move(r));
  }
  return out;
}

// The floor of 1 also covers a stored zero or negative number: -5 gives 1, while 8 stays 8.
int ReminderStore::NextId() const { return std::max(1, prefs_.GetInt(kNextId, 1)); }

void ReminderStore::Append(const StoredReminder& reminder, int nextId) {
  std::vector<Prefs::Reminder> rows = prefs_.reminders();
  rows.push_back(ToRow(reminder));
  prefs_.SetReminders(std::move(rows));
  // Set with no commit in between, so the row and the id after it reach the file in one
  // transaction.
  prefs_.SetInt(kNextId, nextId);
}

void ReminderStore::Replace(const std::vector<StoredReminder>& reminders) {
  std::vector<Prefs::Reminder> rows;
  rows.reserve(reminders.size());
  for (const StoredReminder& r : reminders) rows.push_back(ToRow(r));
  prefs_.SetReminders(std::move(rows));
}

void ReminderStore::Clear() { prefs_.SetReminders({}); }

}  // namespace engine
