/*
 * Builds one flat JSON record per call and sends it as an "ad" event; extra keys go in last and
 * replace standard ones of the same name.
 */
#include "game/ads/AdEvents.h"

#include "engine/platform/Telemetry.h"

namespace AdEvents {

void Emit(AdType kind, const char* event, bool shown, const char* network, nlohmann::json extra) {
  const char* name = kind == AdType::Interstitial ? "interstitial" : kind == AdType::Rewarded ? "rewarded" : "banner";
  nlohmann::json fields = {{"kind", name}, {"event", event}, {"shown", shown}};
  // Null is handled apart because a JSON string cannot be built from a null char pointer.
  fields["network"] = network ? nlohmann::json(network) : nlohmann::json(nullptr);
  for (auto& [key, value] : extra.items()) fields[key] = value;
  engine::Telemetry::Emit("ad", std::move(fields));
}

}  // namespace AdEvents
