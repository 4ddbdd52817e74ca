#pragma once
// The analytics services of the platform, as the game reaches them: progression and design
// events of the progression service, named events of the app-analytics service. The application
// (or a test) registers one with Scene::SetService; with none registered nothing is sent.

#include <string>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };

class Analytics {
 public:
  virtual ~Analytics() = default;
  /// Brings up the progression service; called once at boot.
  virtual void Initialize() {}
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
  virtual void DesignEvent(const std::string& eventName) = 0;
  virtual void NamedEvent(const std::string& eventName) = 0;
};

}  // namespace engine
