#pragma once
// The first ad network's adapter: keeps one banner, one interstitial and one rewarded ad,
// shows them when the ad manager asks, and hands their results back to the game.
//
// The SDK raises its events on a thread of its own. Its handlers here only set the banner flag
// or queue work on the main-thread executor, so completions and rewarded results (and the
// reloads that follow a show) run during a frame update, one frame or more after the event.

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/platform/AdMobSdk.h"
#include "engine/platform/MainThreadExecutor.h"
#include "game/ads/AdCallbacks.h"
#include "game/ads/AdType.h"

class AdMobAdSystem : public engine::Component {
  HW_COMPONENT(AdMobAdSystem, engine::Component)
 public:
  static void DeclareFields(engine::Fields<AdMobAdSystem>& f);

  std::shared_ptr<engine::AdMobBannerView> banner;  ///< the current banner
  std::string bannerUnit;                           ///< in use, chosen by Initialize
  std::string bannerTestUnit = "ca-app-pub-3940256099942544/6300978111";  ///< the network's published test unit
  std::string bannerMainUnit;                       ///< the game's own
  std::atomic<bool> bannerIsLoaded{false};          ///< loaded (or opened) and not failed since; set on the SDK's thread
  std::shared_ptr<engine::AdMobInterstitialAd> interstitial;
  InterstitialCompletion onInterstitialCompleted;   ///< of the last show request, until it runs
  std::string interstitialUnit;
  std::string interstitialTestUnit = "ca-app-pub-3940256099942544/1033173712";
  std::string interstitialMainUnit;
  RewardedResult onRewardedCompleted;               ///< of the last show request, until answered
  std::shared_ptr<engine::AdMobRewardedAd> rewarded;
  std::string rewardedUnit;
  std::string rewardedTestUnit = "ca-app-pub-3940256099942544/5224354917";
  std::string rewardedMainUnit;

  ~AdMobAdSystem() override;

  /// Chooses the units (the test units in test mode) and starts the SDK; the three ads load
  /// once it is ready. Without an SDK on this platform nothing loads.
  void Initialize(bool testMode);

  bool IsBannerReady() const { return bannerIsLoaded; }
  bool IsInterstitialReady() const { return interstitial && interstitial->IsLoaded(); }
  bool IsRewardedAdReady() const { return rewarded && rewarded->IsLoaded(); }
  bool IsRewardedReady() const { return IsRewardedAdReady(); }

  void ShowBanner();
  void HideBanner();
  /// Shows the loaded interstitial, or runs `c` at once (and shows nothing) when none is loaded.
  void ShowInterstitial(InterstitialCompletion c);
  /// Shows the rewarded ad; the caller checks it is loaded.
  void ShowRewarded(RewardedResult r);

  void LoadBanner();
  void LoadInterstitial();
  void LoadRewardedAd();
  /// A new rewarded ad 4 s after the last one closed; a request it leaves unanswered (closed
  /// before the reward) ends here, without a call. Main thread.
  void HandleRewardedAdClosed();
  void LoadAd(AdType adType);

  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::AdMobSdk* Sdk() const;
  /// After an interstitial closed (`closed`) or failed to show: a new one 4 s later, and the
  /// pending completion. Main thread.
  void OnInterestialSuccess();
  void OnInterestialFailed();
  void AfterInterstitial(bool closed);
  /// Queues the rewarded result for the main thread; safe on the SDK's thread.
  void HandleRewardedCallBack(bool success);
  void DeliverRewarded(bool success);
  /// A request still waiting when a new one comes is answered then, as failed: every request
  /// hears back exactly once. Main thread.
  static void AnswerReplaced(InterstitialCompletion completion);
  static void AnswerReplaced(RewardedResult callback);

  void DetachBanner();
  void DetachInterstitial();
  void DetachRewarded(bool all);

  engine::MainThreadExecutor::Poster mainThread_;  ///< set before any handler is attached
  // A show request waits for its answer, with or without an action to call. Main thread.
  bool interstitialRequested_ = false;
  bool rewardedRequested_ = false;
  int bannerLoaded_ = 0, bannerOpening_ = 0, bannerFailed_ = 0;
  int interstitialClosed_ = 0, interstitialFailedToShow_ = 0;
  int rewardedFailedToShow_ = 0, rewardedEarned_ = 0, rewardedClosed_ = 0;
};
