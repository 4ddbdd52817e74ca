#pragma once
// What the desktop's simulated ad networks share: how they behave (tests and the application
// tune it) and the clock their ads load and show by. Nothing here reads the wall clock: the
// simulation moves only when its owner advances it, so runs repeat exactly.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/AppLovinSdk.h"

namespace engine {

enum class SimulatedAdKind { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec };

/// How one kind of ad behaves in the simulation.
struct SimulatedAdBehaviour {
  int failLoads = 0;       ///< the next this many loads fail; -1: every load fails
  /// Share of the other loads that succeed, spread evenly and without chance so runs repeat:
  /// of the first n, ceil(n * fill) succeed (the first one does whenever fill > 0).
  double fill = 1.0;
  bool failShows = false;  ///< a show fails to display (the ad is used up all the same)
  bool earnReward = true;  ///< a shown rewarded ad pays its reward before it closes (headless viewer)

  /// Uses up one planned failure, or one draw of the fill; true when this load fails.
  bool TakeLoadFailure() {
    if (failLoads != 0) {
      if (failLoads > 0) --failLoads;
      return true;
    }
    const auto served = [this](int64_t n) { return std::ceil(static_cast<double>(n) * fill - 1e-9); };
    const bool fails = served(fillDraws_ + 1) <= served(fillDraws_);
    ++fillDraws_;
    return fails;
  }

 private:
  int64_t fillDraws_ = 0;
};

struct AdSimulatorSettings {
  float initializeSeconds = 0.5f;  ///< from the start-up call to the SDK being ready
  float loadSeconds = 1.0f;        ///< from a load to its answer
  /// How long a full-screen ad stays up before the simulated viewer closes it. 0: it closes at
  /// the next step after it was shown.
  float showSeconds = 0.0f;
  /// A person closes full-screen ads (a window): they stay up until CloseOnScreen, and a
  /// rewarded ad pays only when it was watched for `rewardedSeconds`.
  bool viewerCloses = false;
  float closeButtonSeconds = 3.0f;  ///< until the close button appears
  float rewardedSeconds = 5.0f;     ///< a rewarded ad's countdown
  AppLovinConsentDialogState consentDialogState = AppLovinConsentDialogState::DoesNotApply;
};

/// A full-screen ad that is up, as the screen that draws it sees it.
struct SimulatedAdOnScreen {
  SimulatedAdKind kind;
  double since;     ///< simulation seconds of its network
  const void* ad;   ///< which ad object it is
  /// Takes it off the screen; `watchedToEnd` decides whether a rewarded ad pays.
  std::function<void(bool watchedToEnd)> close;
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
