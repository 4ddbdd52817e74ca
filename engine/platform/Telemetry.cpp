/*
 * Passes each event to the listeners of one shared signal, created on first use, and drops it when
 * nobody listens.
 */
#include "engine/platform/Telemetry.h"

namespace engine {

Signal<const nlohmann::json&>& Telemetry::Events() {
  static Signal<const nlohmann::json&> events;
  return events;
}

void Telemetry::Emit(const std::string& type, nlohmann::json fields) {
  Signal<const nlohmann::json&>& events = Events();
  if (!events.HasListeners()) return;
  if (!fields.is_object()) fields = nlohmann::json{{"value", std::move(fields)}};
  // Set last, so it replaces any "type" among the caller's own fields.
  fields["type"] = type;
  events.Emit(fields);
}

}  // namespace engine
