#pragma once
// Where the desktop notification service keeps what is scheduled between runs: the preferences
// store's reminders table (a phone's notification service keeps its schedule across restarts
// too, so the next start can cancel what the last run really left pending), and the next id as
// the integer "reminders.nextId", so ids are never reused.

#include <string>
#include <vector>

#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Prefs.h"

namespace engine {

struct StoredReminder {
  int id = 0;
  std::string channel;
  LocalNotification notification;
};

class ReminderStore {
 public:
  explicit ReminderStore(Prefs& prefs) : prefs_(prefs) {}

  /// What the store holds, by id (the order they were scheduled in).
  std::vector<StoredReminder> Load() const;
  /// The id the next notification gets (1 when the store has none).
  int NextId() const;
  /// Adds one entry and remembers the next id; uncommitted until Prefs::Save.
  void Append(const StoredReminder& reminder, int nextId);
  /// Stores `reminders` in place of what is stored.
  void Replace(const std::vector<StoredReminder>& reminders);
  /// Removes every entry (the next id stays, so ids are never reused).
  void Clear();

 private:
  Prefs& prefs_;
};

}  // namespace engine
