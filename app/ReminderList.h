#pragma once
// `hordeway --reminders`: what the last run left scheduled, read from its preferences store.

#include <string>
#include <vector>

#include "engine/platform/DesktopNotifications.h"

namespace app {

/// One line per pending reminder, earliest first: id, local fire time, channel, title and body.
std::string FormatReminders(const std::vector<engine::DesktopNotifications::Scheduled>& pending);

}  // namespace app
