/*
 * Turns dependency statuses into text and back through one shared table, so writing and parsing
 * cannot drift apart.
 */
#include "engine/platform/Analytics.h"

#include <array>
#include <utility>

namespace engine {
namespace {
constexpr std::array<std::pair<DependencyStatus, const char*>, 7> kNames{{
    {DependencyStatus::Available, "available"},
    {DependencyStatus::Missing, "missing"},
    {DependencyStatus::Disabled, "disabled"},
    {DependencyStatus::Outdated, "outdated"},
    {DependencyStatus::Updating, "updating"},
    {DependencyStatus::Invalid, "invalid"},
    {DependencyStatus::Other, "other"},
}};
}  // namespace

// A value outside the table, such as one cast from an integer, reads as "other".
const char* DependencyStatusName(DependencyStatus status) {
  for (const auto& [s, name] : kNames)
    if (s == status) return name;
  return "other";
}

// The match is exact and case-sensitive: "Missing" gives nullopt, "missing" its status.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name) {
  for (const auto& [s, n] : kNames)
    if (name == n) return s;
  return std::nullopt;
}

std::string DependencyStatusNames() {
  std::string out;
  for (const auto& entry : kNames) out += (out.empty() ? "" : ", ") + std::string(entry.second);
  return out;
}

}  // namespace engine
