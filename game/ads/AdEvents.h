#pragma once
// The "ad" events of the trace: {"kind": "interstitial" | "rewarded" | "banner", "event": ...,
// "shown": bool, "network": ...}. Requests are "requested" (shown: an ad went on screen);
// results that reach the game are "closed", "rewarded" or "failed". Unit ids and keys never
// appear.

#include <nlohmann/json.hpp>

#include "game/ads/AdType.h"

namespace AdEvents {
inline constexpr const char* kFirstNetwork = "AdMob";
inline constexpr const char* kSecondNetwork = "AppLovin";

/// `network` null: no network had an ad.
void Emit(AdType kind, const char* event, bool shown, const char* network,
          nlohmann::json extra = nlohmann::json::object());
}  // namespace AdEvents
