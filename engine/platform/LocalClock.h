#pragma once
// The device's local date and time, as wall-clock arithmetic sees it ("now plus 8 hours").
// The application (or a test) may register one with Scene::SetService; LocalClockOf falls back
// to the system clock in the machine's time zone.

#include <chrono>
#include <string>

namespace engine {

/// A local date and time to the second, with no time zone attached.
using LocalDateTime = std::chrono::local_seconds;

class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual LocalDateTime Now() const = 0;
};

/// The system clock, read in the machine's time zone.
class SystemLocalClock final : public LocalClock {
 public:
  LocalDateTime Now() const override;
};

/// A clock that says what it is told (tests).
class FixedLocalClock final : public LocalClock {
 public:
  explicit FixedLocalClock(LocalDateTime now) : now(now) {}
  LocalDateTime Now() const override { return now; }
  LocalDateTime now;
};

class Scene;

/// A fixed starting moment plus the scene's unscaled time, so that headless runs with the same
/// frames see the same dates.
class SceneLocalClock final : public LocalClock {
 public:
  SceneLocalClock(const Scene& scene, LocalDateTime start) : scene_(scene), start_(start) {}
  LocalDateTime Now() const override;

 private:
  const Scene& scene_;
  LocalDateTime start_;
};

/// The scene's registered clock, else the system's.
const LocalClock& LocalClockOf(const Scene& scene);

/// "2024-03-01T18:00:00".
std::string FormatLocalDateTime(LocalDateTime at);
/// A local date and time from its calendar parts (tests, tools).
LocalDateTime MakeLocalDateTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0);

}  // namespace engine
