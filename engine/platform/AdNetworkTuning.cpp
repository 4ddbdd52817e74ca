/*
 * Turns tuning text or JSON into AdNetworkTuning values and applies them to a running simulator.
 * Both input forms end in SetKey, so they share one set of keys, ranges and messages. A tuning
 * holds a value only for the keys that were given, and applying it leaves the others alone.
 * Parsing touches no simulator, so a rejected setting changes nothing until the caller applies a
 * result.
 */
#include "engine/platform/AdNetworkTuning.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/platform/AdNetworkSimulator.h"

namespace engine {
namespace {

bool ParseReal(std::string_view text, double& out) {
  // Without this check an empty value would pass as 0: strtod would stop at once on the terminator
  // that the last line tests for.
  if (text.empty()) return false;
  const std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be consumed, so "2s" is refused, and the finite test refuses "inf" and
  // "nan", which strtod accepts.
  return end && *end == '\0' && std::isfinite(out);
}

/// One KEY=VALUE of `tuning`'s network; false with `error` saying what is wrong.
bool SetKey(AdNetworkTuning& tuning, std::string_view key, std::string_view value, std::string& error) {
  const std::string k(key), v(value);
  double number = 0;
  if (key == "fill") {
    if (!ParseReal(value, number) || number < 0.0 || number > 1.0) {
      error = "fill needs a share from 0 to 1, got '" + v + "'";
      return false;
    }
    tuning.fill = number;
  } else if (key == "latency" || key == "length") {
    if (!ParseReal(value, number) || number < 0.0 || number > 3600.0) {
      error = k + " needs seconds from 0 to 3600, got '" + v + "'";
      return false;
    }
    (key == "latency" ? tuning.latency : tuning.length) = static_cast<float>(number);
  } else if (key == "show") {
    if (value != "ok" && value != "fail") {
      error = "show needs 'ok' or 'fail', got '" + v + "'";
      return false;
    }
    tuning.showFails = value == "fail";
  } else if (key == "watch") {
    if (value != "full" && value != "early") {
      error = "watch needs 'full' or 'early', got '" + v + "'";
      return false;
    }
    tuning.watchFull = value == "full";
  } else if (key == "consent") {
    // Needs tuning.network to be set already, so both parsers call ParseName before the first
    // SetKey.
    if (tuning.network != AdNetworkName::AppLovin) {
      error = "consent is asked only by AppLovin";
      return false;
    }
    if (value == "applies") tuning.consent = AppLovinConsentDialogState::Applies;
    else if (value == "does-not-apply") tuning.consent = AppLovinConsentDialogState::DoesNotApply;
    else if (value == "unknown") tuning.consent = AppLovinConsentDialogState::Unknown;
    else {
      error = "consent needs 'applies', 'does-not-apply' or 'unknown', got '" + v + "'";
      return false;
    }
  } else {
    error = "unknown key '" + k + "' (fill, latency, length, show, watch, consent)";
    return false;
  }
  return true;
}

bool ParseName(std::string_view name, AdNetworkName& out, std::string& error) {
  if (name == "AdMob") out = AdNetworkName::AdMob;
  else if (name == "AppLovin") out = AdNetworkName::AppLovin;
  else {
    error = "unknown ad network '" + std::string(name) + "' (AdMob, AppLovin)";
    return false;
  }
  return true;
}

}  // namespace

// For "AdMob:fill=0,latency=2" the name is cut at the first colon, then the loop takes "fill=0"
// and "latency=2" in turn. A key given twice keeps its last value, since each SetKey overwrites.
std::optional<AdNetworkTuning> ParseAdNetworkTuning(std::string_view text, std::string& error) {
  const size_t colon = text.find(':');
  AdNetworkTuning tuning;
  if (colon == std::string_view::npos) {
    error = "needs NAME:KEY=VALUE[,KEY=VALUE], got '" + std::string(text) + "'";
    return std::nullopt;
  }
  if (!ParseName(text.substr(0, colon), tuning.network, error)) return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (rest.empty()) {
    error = "needs at least one KEY=VALUE after '" + std::string(text.substr(0, colon + 1)) + "'";
    return std::nullopt;
  }
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    // Without a comma the count is npos, and substr then yields all that is left, which is the
    // last pair.
    const std::string_view pair = rest.substr(0, comma);
    const size_t eq = pair.find('=');
    // An empty key is refused here, while an empty value goes on to SetKey, where no key accepts
    // it. Only the first '=' splits, so a later one belongs to the value.
    if (eq == std::string_view::npos || eq == 0) {
      error = "needs KEY=VALUE, got '" + std::string(pair) + "'";
      return std::nullopt;
    }
    if (!SetKey(tuning, pair.substr(0, eq), pair.substr(eq + 1), error)) return std::nullopt;
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
    // Checked here because the loop condition would otherwise end quietly on "AdMob:fill=0," and
    // accept it.
    if (rest.empty()) {
      error = "ends in a comma: '" + std::string(text) + "'";
      return std::nullopt;
    }
  }
  return tuning;
}

// Networks are appended as they are completed, so after a failure `out` may already hold the ones
// before the bad entry.
bool ParseAdNetworkTunings(const nlohmann::json& file, std::vector<AdNetworkTuning>& out, std::string& error) {
  if (!file.is_object()) {
    error = "needs an object of networks (AdMob, AppLovin)";
    return false;
  }
  for (const auto& [name, keys] : file.items()) {
    AdNetworkTuning tuning;
    if (!ParseName(name, tuning.network, error)) return false;
    if (!keys.is_object()) {
      error = name + ": needs an object of keys";
      return false;
    }
    for (const auto& [key, value] : keys.items()) {
      // Numbers are turned back into text so that 0.5 and "0.5" go through the same parsing and
      // range checks. Booleans, nulls, arrays and objects are refused.
      std::string text;
      if (value.is_string()) text = value.get<std::string>();
      else if (value.is_number()) text = value.dump();
      else {
        error = name + "." + key + ": needs a number or a word, got " + value.dump();
        return false;
      }
      if (!SetKey(tuning, key, text, error)) {
        error = name + "." + key + ": " + error;
        return false;
      }
    }
    out.push_back(tuning);
  }
  return true;
}

// A missing file counts as success with `found` false and `out` untouched; false is returned only
// for a file that exists but cannot be used.
bool LoadAdNetworkFile(const std::string& dataRoot, std::vector<AdNetworkTuning>& out, bool& found, std::string& error) {
  const std::filesystem::path path = std::filesystem::path(dataRoot) / kAdNetworkFile;
  std::error_code ec;
  // The error_code overload does not throw; a failed lookup gives false and is treated like a
  // missing file.
  found = std::filesystem::exists(path, ec);
  if (!found) return true;
  std::ifstream in(path);
  // The arguments mean no callback, no exceptions and comments allowed, so bad syntax comes back
  // as a discarded value, tested below.
  const nlohmann::json file = nlohmann::json::parse(in, nullptr, false, true);
  if (!in.is_open() || file.is_discarded()) {
    error = path.string() + ": not readable JSON";
    return false;
  }
  if (!ParseAdNetworkTunings(file, out, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return true;
}

void ApplyAdNetworkTuning(AdNetworkSimulator& ads, const AdNetworkTuning& t) {
  // The ifs test whether a value was given, not what it is: showFails holding false still gets in
  // and turns failing shows off again. Only rewarded kinds take watchFull.
  auto tune = [&t](SimulatedAdBehaviour& b, bool rewarded) {
    if (t.fill) b.fill = *t.fill;
    if (t.showFails) b.failShows = *t.showFails;
    if (t.watchFull && rewarded) b.earnReward = *t.watchFull;
  };
  if (t.network == AdNetworkName::AdMob) {
    SimulatedAdMob& n = ads.admob;
    tune(n.banner, false);
    tune(n.interstitial, false);
    tune(n.rewarded, true);
    // Latency and length belong to the network as a whole, so they are set once and not per ad
    // kind.
    if (t.latency) n.loadSeconds = *t.latency;
    if (t.length) n.showSeconds = *t.length;
  } else {
    SimulatedAppLovin& n = ads.applovin;
    for (AppLovinFormat f : {AppLovinFormat::Interstitial, AppLovinFormat::Rewarded, AppLovinFormat::RewardedInterstitial,
                             AppLovinFormat::Banner, AppLovinFormat::MRec})
      tune(n.Behaviour(f), f == AppLovinFormat::Rewarded || f == AppLovinFormat::RewardedInterstitial);
    if (t.latency) n.loadSeconds = *t.latency;
    if (t.length) n.showSeconds = *t.length;
    if (t.consent) n.consentDialogState = *t.consent;
  }
}

}  // namespace engine
