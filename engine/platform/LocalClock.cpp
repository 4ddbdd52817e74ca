/*
 * Reads the current local time from the device or from a scene's elapsed time, and converts such
 * moments from calendar parts and to text. The values carry no zone, so adding hours to one
 * ignores daylight-saving shifts.
 */
#include "engine/platform/LocalClock.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Scene.h"

namespace engine {

LocalDateTime SystemLocalClock::Now() const {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return MakeLocalDateTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min, local.tm_sec);
}

LocalDateTime SceneLocalClock::Now() const {
  // The cast drops the fraction: 59.9 unscaled seconds gives start_ plus 59.
  return start_ + std::chrono::seconds{static_cast<int64_t>(scene_.time().unscaledTimeAsDouble)};
}

const LocalClock& LocalClockOf(const Scene& scene) {
  static const SystemLocalClock system;
  if (const LocalClock* registered = scene.FindService<LocalClock>()) return *registered;
  return system;
}

LocalDateTime MakeLocalDateTime(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  using namespace std::chrono;
  // A day past the month's end rolls over, so 31 April becomes 1 May; the month itself must be 1
  // to 12.
  const local_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return date + hours{hour} + minutes{minute} + seconds{second};
}

std::string FormatLocalDateTime(LocalDateTime at) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps the time of day non-negative for moments before 1970.
  const local_days date = floor<days>(at);
  const year_month_day ymd{date};
  const hh_mm_ss<seconds> time{at - date};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace engine
