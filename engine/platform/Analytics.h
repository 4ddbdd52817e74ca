#pragma once
// The analytics services of the platform, as the game reaches them: progression and design
// events of the progression service, named events of the app-analytics service, and that
// service's check of its dependencies. The application (or a test) registers one with
// Scene::SetService; with none registered nothing is sent.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };

/// What the app-analytics SDK's dependency check found: available, or why it cannot run.
enum class DependencyStatus { Available, Missing, Disabled, Outdated, Updating, Invalid, Other };

const char* DependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name);
/// "available, missing, ..." for messages.
std::string DependencyStatusNames();

class Analytics {
 public:
  virtual ~Analytics() = default;
  /// Brings up the progression service; called once at boot.
  virtual void Initialize() {}
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
  virtual void DesignEvent(const std::string& eventName) = 0;
  virtual void NamedEvent(const std::string& eventName) = 0;
  /// Checks (and on a phone, repairs) what the app-analytics SDK needs; `done` gets the result,
  /// on whatever thread the check finishes. Services without such a check report available.
  virtual void CheckDependencies(std::function<void(DependencyStatus)> done) { done(DependencyStatus::Available); }
  /// Fetches (creating it on first use) the app-analytics SDK's default app instance.
  virtual void FetchDefaultApp() {}
};

}  // namespace engine
