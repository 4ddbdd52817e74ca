/*
 * Renders scheduled notifications as a count line and one line per item, sorting pointers to them
 * so that the caller's list keeps its order and no entry is copied.
 */
#include "app/ReminderList.h"

#include <algorithm>

namespace app {

std::string FormatReminders(const std::vector<engine::DesktopNotifications::Scheduled>& pending) {
  if (pending.empty()) return "no pending reminders\n";
  std::vector<const engine::DesktopNotifications::Scheduled*> order;
  for (const auto& s : pending) order.push_back(&s);
  // Stable, so reminders with equal fire times keep their given order.
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->notification.fireTime < b->notification.fireTime; });
  std::string out = std::to_string(pending.size()) + (pending.size() == 1 ? " pending reminder\n" : " pending reminders\n");
  for (const auto* s : order) {
    out += "#" + std::to_string(s->id) + "  " + engine::FormatLocalDateTime(s->notification.fireTime) + "  " + s->channel +
           "  " + s->notification.title + " | " + s->notification.text + "\n";
  }
  return out;
}

}  // namespace app
