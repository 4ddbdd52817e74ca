/*
 * Funnels the event methods into one private step that counts the event and, given a queue, stores
 * it with the session id and current time. The id is drawn once at construction, so a run's rows
 * share it. Raising events does not depend on Initialize, which just sets a flag and logs.
 */
#include "engine/platform/DesktopAnalytics.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::string NewSessionId() {
  std::random_device device;
  // Two draws are combined into 64 bits, printed as 16 zero-padded hex digits plus the terminator.
  const uint64_t id = (uint64_t(device()) << 32) ^ device();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
  return text;
}
}  // namespace

// An empty `now` is replaced here, so Queue can call now_ without checking.
DesktopAnalytics::DesktopAnalytics(AnalyticsQueue* queue, std::function<std::string()> now)
    : queue_(queue), now_(now ? std::move(now) : std::function<std::string()>(&DesktopAnalytics::NowUtc)), sessionId_(NewSessionId()) {}

std::string DesktopAnalytics::NowUtc() {
  // Floored to milliseconds, so .1239 s prints as .123; what remains past midnight gives the clock
  // fields.
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<std::chrono::milliseconds> time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()),
                int(time.subseconds().count()));
  return text;
}

void DesktopAnalytics::Initialize() {
  initialized = true;
  Log::Info("analytics: session " + sessionId_ + (queue_ && queue_->open() ? ", events queued in " + queue_->path() : ""));
}

void DesktopAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
  Queue("progression", "progression", progression,
        status == ProgressionStatus::Start ? "start" : status == ProgressionStatus::Complete ? "complete" : "fail");
}

void DesktopAnalytics::DesignEvent(const std::string& eventName) { Queue("progression", "design", eventName, ""); }

void DesktopAnalytics::NamedEvent(const std::string& eventName) { Queue("app", "named", eventName, ""); }

// `done` runs on the caller's thread, before this returns.
void DesktopAnalytics::CheckDependencies(std::function<void(DependencyStatus)> done) {
  // The desktop has nothing to download or repair: the check finishes at once.
  done(dependencyStatus);
}

void DesktopAnalytics::FetchDefaultApp() { defaultAppCreated = true; }

void DesktopAnalytics::Queue(const char* service, const char* kind, const std::string& name, const char* status) {
  // Counted before the queue is consulted, so events that are not stored count too. The 0 below is
  // a placeholder; the table assigns seq.
  ++eventsRaised;
  if (queue_) queue_->Push({0, sessionId_, now_(), service, kind, name, status});
}

}  // namespace engine
