/*
 * Formats the waiting time without regard to locale; 32 characters hold any float's shortest form.
 */
#include "game/ads/AdResponses.h"

#include <charconv>

std::string AdResponses::WaitForSeconds(float seconds) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return "You need To Wait For " + std::string(buffer, result.ptr) + " Seconds before Watching Another Rewarded Ad";
}
