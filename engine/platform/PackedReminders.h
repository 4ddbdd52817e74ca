#pragma once
// The form older builds kept the reminder schedule in, inside the preferences' integer values, all
// keys under "reminders.": "count", and per entry i (from 0) "i.id", "i.day" (days since
// 1970-01-01 of the local fire date), "i.second" (second of that day), and the texts "i.channel",
// "i.title", "i.body", each as ".bytes" (its UTF-8 length, at most 4096) and four bytes per
// integer, lowest first, in ".0", ".1", ... The store reads it once to move it into its
// reminders table. "reminders.nextId" is not part of it: it stays where it is.

#include <map>
#include <string>
#include <vector>

#include "engine/platform/Prefs.h"

namespace engine {

struct PackedReminders {
  std::vector<Prefs::Reminder> whole;  ///< the entries that read back whole, in entry order
  std::vector<std::string> keys;       ///< every key of the packed form, to remove
  std::string problem;                 ///< the first thing that did not read back, or empty
};

/// True when `values` holds any key of the packed form.
bool HasPackedReminders(const std::map<std::string, int>& values);
PackedReminders ReadPackedReminders(const std::map<std::string, int>& values);

}  // namespace engine
