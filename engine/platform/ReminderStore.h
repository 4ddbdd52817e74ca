#pragma once
// Where the desktop notification service keeps what is scheduled between runs: the preferences
// store, as integers (a phone's notification service keeps its schedule across restarts too, so
// the next start can cancel what the last run really left pending).
//
// Keys, all under "reminders.": "count", "nextId", and per entry i (from 0) "i.id", "i.day"
// (days since 1970-01-01 of the local fire date), "i.second" (second of that day), and the texts
// "i.channel", "i.title", "i.body", each as ".bytes" (its UTF-8 length) and four bytes per
// integer in ".0", ".1", ...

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

  /// What the store holds, in the order scheduled. Entries that do not read back whole are
  /// dropped with a warning (a store edited by hand), never guessed at.
  std::vector<StoredReminder> Load() const;
  /// The id the next notification gets (1 when the store has none).
  int NextId() const;
  /// Adds one entry after the others and remembers the next id; uncommitted until Prefs::Save.
  void Append(const StoredReminder& reminder, int nextId);
  /// Removes every entry (the next id stays, so ids are never reused).
  void Clear();

 private:
  Prefs& prefs_;
};

}  // namespace engine
