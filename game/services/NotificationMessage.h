/*
 * Holds the title and body of one notification as a plain value, compared member by member.
 */
#pragma once
#include <string>

/// What one reminder says.
struct NotificationMessage {
  NotificationMessage() = default;
  NotificationMessage(std::string t, std::string b) : title(std::move(t)), body(std::move(b)) {}

  std::string title;
  std::string body;

  bool operator==(const NotificationMessage&) const = default;
};
