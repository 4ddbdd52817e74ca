#pragma once
// The second ad network's adapter: starts its SDK with the game's key, settles consent, keeps
// an interstitial, a rewarded ad and a banner loaded (failed loads come back after 2, 4, 8, 16,
// 32 and then every 64 seconds) and shows them when the ad manager asks. The SDK's events only
// set flags here; the adapter's Update turns them into the callers' completions and results,
// so those run in a frame after the event. A rewarded-interstitial slot and a medium rectangle
// are ready to set up but the game uses neither.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/AppLovinSdk.h"
#include "game/ads/AdCallbacks.h"
#include "game/ads/AdType.h"

class AppLovinAdSystem : public engine::Component {
  HW_COMPONENT(AppLovinAdSystem, engine::Component)
 public:
  static void DeclareFields(engine::Fields<AppLovinAdSystem>& f);

  RewardedResult onRewardedCompleted;             ///< of the last show request, until answered
  InterstitialCompletion onInterstitialCompleted; ///< of the last show request, until it runs
  std::string MaxSdkKey = "ENTER_MAX_SDK_KEY_HERE";  ///< the game's key: a secret, never logged
  std::string InterstitialAdUnitId = "ENTER_INTERSTITIAL_AD_UNIT_ID_HERE";
  std::string RewardedAdUnitId = "ENTER_REWARD_AD_UNIT_ID_HERE";
  std::string RewardedInterstitialAdUnitId = "ENTER_REWARD_INTER_AD_UNIT_ID_HERE";
  std::string BannerAdUnitId = "ENTER_BANNER_AD_UNIT_ID_HERE";
  std::string MRecAdUnitId = "ENTER_MREC_AD_UNIT_ID_HERE";
  bool callInterstitialCallback = false;  ///< an interstitial outcome waits for the next Update
  bool interstitialSucess = false;        ///< that outcome was a normal close (recorded only)
  bool callRewardedCallback = false;      ///< a rewarded outcome waits for the next Update
  bool rewardedSucess = false;            ///< that outcome was a reward
  bool isBannerShowing = false;           ///< state of the banner toggle
  bool isMRecShowing = false;             ///< state of the MREC toggle
  int32_t interstitialRetryAttempt = 0;   ///< consecutive failed loads
  int32_t rewardedRetryAttempt = 0;
  int32_t rewardedInterstitialRetryAttempt = 0;
  bool isShowing = false;                 ///< the banner has been shown
  bool bannerIsLoaded = false;

  ~AppLovinAdSystem() override;

  /// Starts the SDK with the game's key; the ads load from the next frame on. The argument is
  /// not used: this network has no test units of its own.
  void Initialize(bool testMode);
  bool IsSdkInitialized() const;

  bool IsInterstitialReady() const;
  bool IsRewardedAdReady() const;
  bool IsBannerReady() const { return bannerIsLoaded; }

  void ShowInterstitial(InterstitialCompletion onInterstitialCompleted);
  void ShowRewarded(RewardedResult onRewardedCompleted);
  void ShowBanner();
  void HideBanner();
  void ToggleBannerVisibility();
  void LoadBanner();
  void LoadAd(AdType adType);
  void HandlePrivacy();

  // Set up by nobody in the game; kept ready for a designer who wants them.
  void InitializeRewardedInterstitialAds();
  void ShowRewardedInterstitialAd();
  void InitializeMRecAds();
  void ToggleMRecVisibility();

  void Update() override;
  void OnDestroy() override;

  /// Seconds before the next load after `attempt` consecutive failures: 2, 4, ... 32, then 64.
  static float RetryDelay(int32_t attempt);

 private:
  engine::AppLovinSdk* Sdk() const;
  void LoadAds();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeBannerAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadRewardedInterstitialAd();

  /// The first outcome after a show request answers it; a load failure does not while that
  /// kind's ad is on screen (the player is still watching it).
  void MarkInterstitialOutcome(bool closed);
  void MarkRewardedOutcome(bool success);
  /// A request still waiting when a new one comes is answered then, as failed: every request
  /// hears back exactly once.
  static void AnswerReplaced(InterstitialCompletion completion);
  static void AnswerReplaced(RewardedResult callback);

  template <class... Args, class Fn>
  void Connect(engine::Signal<Args...>& signal, Fn&& fn);
  void DisconnectAll();

  bool interstitialOnScreen_ = false;
  bool rewardedOnScreen_ = false;
  // A show request waits for its answer, with or without an action to call.
  bool interstitialRequested_ = false;
  bool rewardedRequested_ = false;
  bool rewardedDismissed_ = false;  ///< the rewarded ad closed; without a reward by the next Update, that is its answer
  std::vector<std::function<void()>> disconnects_;  ///< one per handler on the SDK's signals
};
