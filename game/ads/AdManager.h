#pragma once
// The one place the game asks for advertisements. It hides which network serves them (the
// first, the second, or the first with the second as fallback), keeps a cool-down between
// rewarded ads, and asks the second network for a few extra loads when it had nothing.
//
// Without an ad network behind it an interstitial's completion runs at once and a rewarded ad
// fails with the connection message, so the game flow never waits on an ad that cannot come.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "game/ads/AdCallbacks.h"
#include "game/ads/AdProvider.h"
#include "game/ads/AdType.h"

class AdMobAdSystem;
class AppLovinAdSystem;

class AdManager : public engine::Component {
  HW_COMPONENT(AdManager, engine::Component)
 public:
  using RewardedResult = ::RewardedResult;
  using InterstitialCompletion = ::InterstitialCompletion;
  static void DeclareFields(engine::Fields<AdManager>& f);

  engine::Ref<AppLovinAdSystem> appLovinAdSystem;  ///< the second network's adapter
  engine::Ref<AdMobAdSystem> adMobAdSystem;        ///< the first network's adapter
  bool testMode = false;                           ///< the first network serves its published test units
  AdProvider adProvider = AdProvider::Admob;
  static engine::Ref<AdManager> instance;          ///< the first manager created
  bool reloadAdMobAds = false;      ///< under PerferAdmob: the first network had none of the kind last asked for
  bool reloadAppLovinAds = false;   ///< the same for the second network
  bool isReloadingAppLovin = false; ///< an extra load of the second network is in its waiting period
  float ReloadAdsTimer = 60.0f;     ///< seconds an extra load blocks the next one
  float timeBetweenRewarded = 60.0f;  ///< rewarded cool-down, seconds
  float currentTimer = 0.0f;        ///< seconds left of the cool-down
  bool cantShowRewarded = false;    ///< the cool-down runs
  int32_t maxAppLovinLoadAttempt = 3;  ///< most extra loads of the second network per run
  int32_t loadAppLovinAttempt = 0;     ///< extra loads made so far; never reset

  /// The manager, or nullptr before one exists.
  static AdManager* Instance() { return instance.get(); }

  void Awake() override;

  /// A rewarded ad could be shown now (the cool-down aside). Polled every frame by the widgets.
  virtual bool IsRewardedReady() const;

  /// Starts the chosen networks and, with `showBanner`, shows the banner 15 s later.
  void InitializeAds(bool showBanner);
  /// Runs `OnComplete` exactly once: when a shown ad closes or fails, or at once when none can be shown.
  virtual void ShowInterstitial(InterstitialCompletion OnComplete = {});
  /// Calls `callback` with (true, message) when the reward is earned, (false, message) on failure.
  virtual void ShowRewarded(RewardedResult callback = {});
  void ShowBanner();
  /// Hides the second network's banner only.
  void DestroyBanner();

 private:
  bool IsAdmob() const { return adProvider == AdProvider::Admob; }
  bool IsAppLovin() const { return adProvider == AdProvider::AppLovin; }
  bool PerferAdMob() const { return adProvider == AdProvider::PerferAdmob; }

  void HandleAdSystemPerferAdMob(AdType type, RewardedResult callback, InterstitialCompletion OnComplete);
  /// The trace of a full-screen request that no network took: asked for and failed at once.
  static void AnswerUnshown(AdType type, const nlohmann::json& extra = nlohmann::json::object());
  engine::Sequence InitializeBoth();
  engine::Sequence RewardedTimer();
  engine::Sequence ReloadAppLovin(AdType type);
};
