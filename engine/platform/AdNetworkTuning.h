#pragma once
// How a tester or a designer makes a simulated ad network behave: written on the command line
// as NAME:KEY=VALUE[,KEY=VALUE] (--ad-network AdMob:fill=0,latency=2) or in a data file as
// {"AdMob": {"fill": 0, "latency": 2}, "AppLovin": {"consent": "applies"}}.
//
// Keys: fill (share of loads that succeed, 0 to 1), latency (seconds a load takes), length
// (seconds a full-screen ad stays up before the headless viewer closes it), show (ok, fail),
// watch (full, early: whether the headless viewer watches a rewarded ad to its end), and for
// the second network only, consent (applies, does-not-apply, unknown).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/platform/AppLovinSdk.h"

namespace engine {

class AdNetworkSimulator;

enum class AdNetworkName { AdMob, AppLovin };

struct AdNetworkTuning {
  AdNetworkName network = AdNetworkName::AdMob;
  std::optional<double> fill;
  std::optional<float> latency;
  std::optional<float> length;
  std::optional<bool> showFails;
  std::optional<bool> watchFull;
  std::optional<AppLovinConsentDialogState> consent;
};

/// One NAME:KEY=VALUE[,KEY=VALUE] setting; nullopt with `error` saying what is wrong.
std::optional<AdNetworkTuning> ParseAdNetworkTuning(std::string_view text, std::string& error);
/// Every network of a data file's object; false with `error` naming the network and key.
bool ParseAdNetworkTunings(const nlohmann::json& file, std::vector<AdNetworkTuning>& out, std::string& error);
/// The designers' file of the data folder, read when present; `found` says whether it was.
inline constexpr const char* kAdNetworkFile = "ad-networks.json";
bool LoadAdNetworkFile(const std::string& dataRoot, std::vector<AdNetworkTuning>& out, bool& found, std::string& error);
/// Sets what the tuning names on its network, for every ad kind; the rest stays as it was.
void ApplyAdNetworkTuning(AdNetworkSimulator& ads, const AdNetworkTuning& tuning);

}  // namespace engine
