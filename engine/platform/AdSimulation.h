#pragma once
// What the desktop's simulated ad networks share: how they behave (tests and the application
// tune it) and the clock their ads load and show by. Nothing here reads the wall clock: the
// simulation moves only when its owner advances it, so runs repeat exactly.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/platform/AppLovinSdk.h"

namespace engine {

enum class SimulatedAdKind { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec };

/// How one kind of ad behaves in the simulation.
struct SimulatedAdBehaviour {
  int failLoads = 0;       ///< the next this many loads fail; -1: every load fails
  bool failShows = false;  ///< a show fails to display (the ad is used up all the same)
  bool earnReward = true;  ///< a shown rewarded ad pays its reward before it closes

  /// Uses up one planned failure; true when this load fails.
  bool TakeLoadFailure() {
    if (failLoads == 0) return false;
    if (failLoads > 0) --failLoads;
    return true;
  }
};

struct AdSimulatorSettings {
  float initializeSeconds = 0.5f;  ///< from the start-up call to the SDK being ready
  float loadSeconds = 1.0f;        ///< from a load to its answer
  /// How long a full-screen ad stays up. 0 (headless): it closes at the next step after it
  /// was shown; in a window it stays up a second behind an "Ad" overlay.
  float showSeconds = 0.0f;
  AppLovinConsentDialogState consentDialogState = AppLovinConsentDialogState::DoesNotApply;
};

/// An ad asked for or shown, as tests see it (never logged: unit ids stay out of the log).
struct SimulatedAdCall {
  SimulatedAdKind kind;
  std::string unit;
  double at;  ///< simulation seconds
};

/// Actions due at simulation times, run in time order (ties in the order they were scheduled).
class AdSimulationClock {
 public:
  double now() const { return now_; }
  /// An action scheduled while Advance runs waits for the next Advance, even when already due.
  void After(double seconds, std::function<void()> action);
  void Advance(double seconds);
  size_t pendingCount() const { return pending_.size(); }

 private:
  struct Entry {
    double at;
    uint64_t order;
    std::function<void()> action;
  };
  double now_ = 0.0;
  uint64_t nextOrder_ = 0;
  std::vector<Entry> pending_;
};

}  // namespace engine
