#pragma once
// The desktop's analytics services: every event goes to the local event queue (AnalyticsQueue)
// with this run's session id and the time it was raised; nothing leaves the machine. The
// app-analytics SDK's dependency check reports `dependencyStatus`, so a run can make it fail.

#include <functional>
#include <string>

#include "engine/platform/Analytics.h"
#include "engine/platform/AnalyticsQueue.h"

namespace engine {

class DesktopAnalytics final : public Analytics {
 public:
  /// `queue` may be null (events are then only counted); it must outlive the service.
  /// `now` gives an event's time; by default the system clock in UTC.
  explicit DesktopAnalytics(AnalyticsQueue* queue, std::function<std::string()> now = {});

  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, const std::string& progression) override;
  void DesignEvent(const std::string& eventName) override;
  void NamedEvent(const std::string& eventName) override;
  void CheckDependencies(std::function<void(DependencyStatus)> done) override;
  void FetchDefaultApp() override;

  /// A fresh random id per run ("3f9c...", 16 hex digits).
  const std::string& sessionId() const { return sessionId_; }
  static std::string NowUtc();

  DependencyStatus dependencyStatus = DependencyStatus::Available;
  bool initialized = false;
  bool defaultAppCreated = false;
  int eventsRaised = 0;

 private:
  void Queue(const char* service, const char* kind, const std::string& name, const char* status);

  AnalyticsQueue* queue_;
  std::function<std::string()> now_;
  std::string sessionId_;
};

}  // namespace engine
