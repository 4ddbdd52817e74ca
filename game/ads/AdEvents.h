#pragma once
// The "ad" events of the trace: {"kind": "interstitial" | "rewarded" | "banner", "event": ...,
// "shown": bool, "network": ...}. Requests are "requested" (shown: an ad went on screen). Each
// interstitial or rewarded request then ends in exactly one "closed" (the ad was closed; a
// rewarded ad closed before its reward, which its caller never hears of), "rewarded" or
// "failed" (nothing could be shown, it failed to show, or a later request replaced it). A
// banner has no end. Unit ids and keys never appear.

#include <nlohmann/json.hpp>

#include "game/ads/AdType.h"

namespace AdEvents {
inline constexpr const char* kFirstNetwork = "AdMob";
inline constexpr const char* kSecondNetwork = "AppLovin";

/// `network` null: no network had an ad.
void Emit(AdType kind, const char* event, bool shown, const char* network,
          nlohmann::json extra = nlohmann::json::object());
}  // namespace AdEvents
