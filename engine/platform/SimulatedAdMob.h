#pragma once
// The first ad network, simulated for the desktop and for tests. Ads load after
// `loadSeconds`, can be told to fail, and show by closing again after `showSeconds`; like the
// real network it raises every event on a thread of its own. Advance (the owner's clock) hands
// the events that fell due to that thread and returns once they have been raised, so a run
// repeats exactly while the hand-off to the main thread stays real.
//
// It must outlive every scene it serves and every ad object it made.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/AdMobSdk.h"
#include "engine/platform/AdSimulation.h"

namespace engine {

class SimulatedAdMob final : public AdMobSdk {
 public:
  explicit SimulatedAdMob(const AdSimulatorSettings& settings);
  ~SimulatedAdMob() override;

  void Initialize(std::function<void()> onComplete) override;
  std::shared_ptr<AdMobBannerView> CreateBannerView(const std::string& unit, AdSize size, AdPosition position) override;
  std::shared_ptr<AdMobInterstitialAd> CreateInterstitialAd(const std::string& unit) override;
  std::shared_ptr<AdMobRewardedAd> CreateRewardedAd(const std::string& unit) override;

  /// Moves the simulation on; raises what fell due on the SDK's thread and waits for it.
  void Advance(double seconds);

  // ---- behaviour, set by tests and the application -------------------------------------------
  SimulatedAdBehaviour banner, interstitial, rewarded;
  SimulatedAdBehaviour& Behaviour(SimulatedAdKind kind);
  float loadSeconds = -1.0f;  ///< this network's load time; < 0: the shared setting
  float showSeconds = -1.0f;  ///< how long its ads stay up headless; < 0: the shared setting

  /// Full-screen ads waiting for the viewer to close them (settings' viewerCloses), oldest first.
  const std::vector<SimulatedAdOnScreen>& onScreen() const { return onScreen_; }
  /// The viewer closes the newest of them; its events follow at the next step.
  void CloseOnScreen(bool watchedToEnd);

  // ---- what the game did, for tests -----------------------------------------------------------
  int initializeCalls = 0;
  std::vector<SimulatedAdCall> loads;  ///< every Load, in order
  std::vector<SimulatedAdCall> shows;  ///< every Show of a full-screen ad, in order
  bool initialized() const { return initialized_; }
  /// Full-screen ads on screen now.
  int showing() const { return showing_; }
  bool bannerVisible() const;
  /// The thread the SDK raises its events on.
  std::thread::id eventThread() const;
  double now() const { return clock_.now(); }

 private:
  class Banner;
  class FullScreen;
  class Interstitial;
  class Rewarded;
  class EventThread;

  /// Queues `raise` for the SDK's thread at the end of the current Advance.
  void Raise(std::function<void()> raise);
  void Record(std::vector<SimulatedAdCall>& into, SimulatedAdKind kind, const std::string& unit);

  float LoadSeconds() const { return loadSeconds >= 0.0f ? loadSeconds : settings_.loadSeconds; }
  float ShowSeconds() const { return showSeconds >= 0.0f ? showSeconds : settings_.showSeconds; }

  const AdSimulatorSettings& settings_;
  AdSimulationClock clock_;
  std::vector<SimulatedAdOnScreen> onScreen_;
  std::unique_ptr<EventThread> thread_;
  std::vector<std::function<void()>> due_;  ///< raised on the SDK's thread after this step
  bool initialized_ = false;
  int showing_ = 0;
  std::vector<std::weak_ptr<Banner>> banners_;
};

}  // namespace engine
