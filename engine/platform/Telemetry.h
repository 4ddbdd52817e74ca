#pragma once
// What the game reports about itself for automation: state changes, analytics events, ads asked
// for, sounds, vibration pulses. The headless trace listens; nothing in the game depends on
// anyone listening.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Signal.h"

namespace engine {

class Telemetry {
 public:
  /// Raises one event: `type` is "state", "analytics", "ad", "sound", "vibrate" or similar; `fields`
  /// are its own (an object).
  static void Emit(const std::string& type, nlohmann::json fields = nlohmann::json::object());
  /// Listeners get the event as an object with "type" and its fields.
  static Signal<const nlohmann::json&>& Events();
};

}  // namespace engine
