/*
 * Turns ad requests into calls on one of two network adapters, picked by adProvider, and traces
 * them. Awake claims the shared instance and starts the networks. The full-screen Show methods ask
 * an adapter whether an ad is loaded before handing it the callback; when none can show, they
 * trace the failure and answer the caller themselves. In the combined mode
 * HandleAdSystemPerferAdMob makes the choice and leaves it in the two reload flags, which
 * ShowRewarded reads afterwards. Two sequences run alongside: the rewarded cool-down and the
 * spaced extra loads of the second network.
 */
#include "game/ads/AdManager.h"

#include "game/ads/AdEvents.h"
#include "game/ads/AdMobAdSystem.h"
#include "game/ads/AdResponses.h"
#include "game/ads/AppLovinAdSystem.h"

HW_REGISTER_COMPONENT(AdManager);

engine::Ref<AdManager> AdManager::instance;

namespace {
constexpr float kBannerDelay = 15.0f;       // seconds from start-up to the banner
constexpr float kSecondNetworkDelay = 0.5f; // both networks: the first starts alone for this long
}

void AdManager::DeclareFields(engine::Fields<AdManager>& f) {
  f.Add("appLovinAdSystem", &AdManager::appLovinAdSystem);
  f.Add("adMobAdSystem", &AdManager::adMobAdSystem);
  f.Add("testMode", &AdManager::testMode);
  f.Add("adProvider", &AdManager::adProvider);
  f.Add("ReloadAdsTimer", &AdManager::ReloadAdsTimer);
  f.Add("timeBetweenRewarded", &AdManager::timeBetweenRewarded);
  f.Add("maxAppLovinLoadAttempt", &AdManager::maxAppLovinLoadAttempt);
}

void AdManager::Awake() {
  // Only a manager in the same scene wins over this one; one from another scene loses the instance
  // slot to it. The duplicate returns before InitializeAds, so it does not start the networks a
  // second time.
  if (AdManager* existing = instance.get(); existing && existing != this && existing->sceneOrNull() == sceneOrNull()) {
    scene().Destroy(this);
    return;
  }
  instance = this;
  gameObject().SetDontDestroyOnLoad(true);
  InitializeAds(true);
}

bool AdManager::IsRewardedReady() const {
  AdMobAdSystem* first = adMobAdSystem.get();
  AppLovinAdSystem* second = appLovinAdSystem.get();
  if (IsAdmob()) return first && first->IsRewardedReady();
  if (IsAppLovin()) return second && second->IsRewardedAdReady();
  if (PerferAdMob())
    return (first && first->IsRewardedReady()) || (second && second->IsSdkInitialized() && second->IsRewardedAdReady());
  return false;
}

void AdManager::InitializeAds(bool showBanner) {
  if (IsAdmob()) {
    if (AdMobAdSystem* first = adMobAdSystem.get()) first->Initialize(testMode);
  } else if (IsAppLovin()) {
    if (AppLovinAdSystem* second = appLovinAdSystem.get()) second->Initialize(false);
  } else if (PerferAdMob()) {
    StartSequence(InitializeBoth());
  }
  // The delay counts from this call and does not depend on a network being ready by then.
  if (showBanner) Invoke("ShowBanner", [this] { ShowBanner(); }, kBannerDelay);
}

engine::Sequence AdManager::InitializeBoth() {
  co_await engine::WaitForSeconds(kSecondNetworkDelay);
  if (AdMobAdSystem* first = adMobAdSystem.get()) first->Initialize(testMode);
  if (AppLovinAdSystem* second = appLovinAdSystem.get()) second->Initialize(testMode);
}

void AdManager::ShowBanner() {
  if (IsAdmob()) {
    AdMobAdSystem* first = adMobAdSystem.get();
    const bool shown = first && first->banner;
    if (first) first->ShowBanner();
    AdEvents::Emit(AdType::Banner, "requested", shown, shown ? AdEvents::kFirstNetwork : nullptr);
  } else if (IsAppLovin()) {
    AppLovinAdSystem* second = appLovinAdSystem.get();
    if (second) second->ShowBanner();
    AdEvents::Emit(AdType::Banner, "requested", second != nullptr, second ? AdEvents::kSecondNetwork : nullptr);
  } else if (PerferAdMob()) {
    HandleAdSystemPerferAdMob(AdType::Banner, {}, {});
  }
}

void AdManager::DestroyBanner() {
  if (AppLovinAdSystem* second = appLovinAdSystem.get()) second->HideBanner();
}

// OnComplete is moved away only in branches that return, so it is still intact at the end. An ad
// that is not ready, a missing adapter and an unhandled provider value all arrive there and
// complete at once.
void AdManager::ShowInterstitial(InterstitialCompletion OnComplete) {
  if (IsAdmob()) {
    AdMobAdSystem* first = adMobAdSystem.get();
    if (first && first->IsInterstitialReady()) {
      AdEvents::Emit(AdType::Interstitial, "requested", true, AdEvents::kFirstNetwork);
      first->ShowInterstitial(std::move(OnComplete));
      return;
    }
  } else if (IsAppLovin()) {
    AppLovinAdSystem* second = appLovinAdSystem.get();
    if (second && second->IsInterstitialReady()) {
      AdEvents::Emit(AdType::Interstitial, "requested", true, AdEvents::kSecondNetwork);
      second->ShowInterstitial(std::move(OnComplete));
      return;
    }
  } else if (PerferAdMob()) {
    HandleAdSystemPerferAdMob(AdType::Interstitial, {}, std::move(OnComplete));
    return;
  }
  AnswerUnshown(AdType::Interstitial);
  if (OnComplete) OnComplete();
}

void AdManager::ShowRewarded(RewardedResult callback) {
  // Refused before a network is asked. With 42 s left, the trace gets a "requested" carrying
  // cooldown 42 and then a "failed", and the caller gets the wait message built from 42.
  if (cantShowRewarded) {
    AnswerUnshown(AdType::Rewarded, {{"cooldown", currentTimer}});
    if (callback) callback(false, AdResponses::WaitForSeconds(currentTimer));
    return;
  }
  if (IsAdmob()) {
    AdMobAdSystem* first = adMobAdSystem.get();
    if (first && first->IsRewardedReady()) {
      AdEvents::Emit(AdType::Rewarded, "requested", true, AdEvents::kFirstNetwork);
      first->ShowRewarded(std::move(callback));
      // The cool-down counts from the show, not from the reward or the close, so an ad closed
      // early starts the wait as well.
      StartSequence(RewardedTimer());
      return;
    }
  } else if (IsAppLovin()) {
    AppLovinAdSystem* second = appLovinAdSystem.get();
    if (second && second->IsRewardedAdReady()) {
      AdEvents::Emit(AdType::Rewarded, "requested", true, AdEvents::kSecondNetwork);
      second->ShowRewarded(std::move(callback));
      StartSequence(RewardedTimer());
      return;
    }
  } else if (PerferAdMob()) {
    // The dispatch takes the callback only when it shows an ad; keep it for the failure below.
    HandleAdSystemPerferAdMob(AdType::Rewarded, callback, {});
    // Both flags set means the dispatch found no ad and has already traced the failure, so just
    // the caller remains to be told. With either flag clear an ad was handed over, and the
    // cool-down begins.
    if (reloadAdMobAds && reloadAppLovinAds) {
      if (callback) callback(false, AdResponses::cantConnectAdService);
    } else {
      StartSequence(RewardedTimer());
    }
    return;
  }
  AnswerUnshown(AdType::Rewarded);
  if (callback) callback(false, AdResponses::cantConnectAdService);
}

void AdManager::HandleAdSystemPerferAdMob(AdType type, RewardedResult callback, InterstitialCompletion OnComplete) {
  AdMobAdSystem* first = adMobAdSystem.get();
  AppLovinAdSystem* second = appLovinAdSystem.get();
  switch (type) {
    case AdType::Rewarded:
      // Both networks are checked even when the first can serve, because the second's flag also
      // decides the extra load at the end.
      reloadAdMobAds = !(first && first->IsRewardedReady());
      reloadAppLovinAds = !(second && second->IsRewardedAdReady());
      if (!reloadAdMobAds) {
        AdEvents::Emit(type, "requested", true, AdEvents::kFirstNetwork);
        first->ShowRewarded(std::move(callback));
      } else if (!reloadAppLovinAds) {
        AdEvents::Emit(type, "requested", true, AdEvents::kSecondNetwork);
        second->ShowRewarded(std::move(callback));
      } else {
        AnswerUnshown(type);  // the caller reports the failure
      }
      break;
    case AdType::Interstitial:
      reloadAdMobAds = !(first && first->IsInterstitialReady());
      reloadAppLovinAds = !(second && second->IsInterstitialReady());
      if (!reloadAdMobAds) {
        AdEvents::Emit(type, "requested", true, AdEvents::kFirstNetwork);
        first->ShowInterstitial(std::move(OnComplete));
      } else if (!reloadAppLovinAds) {
        AdEvents::Emit(type, "requested", true, AdEvents::kSecondNetwork);
        second->ShowInterstitial(std::move(OnComplete));
      } else {
        AnswerUnshown(type);
        if (OnComplete) OnComplete();
      }
      break;
    case AdType::Banner:
      reloadAdMobAds = !(first && first->IsBannerReady());
      reloadAppLovinAds = !(second && second->IsBannerReady());
      if (!reloadAdMobAds) {
        first->ShowBanner();
        AdEvents::Emit(type, "requested", true, AdEvents::kFirstNetwork);
      } else {
        // The second network shows its banner once it has one, even if it has none yet.
        if (second) second->ShowBanner();
        // The network is null only when the second adapter is missing; with an adapter that has no
        // banner yet, the event carries its name and shown false.
        AdEvents::Emit(type, "requested", second && !reloadAppLovinAds, second ? AdEvents::kSecondNetwork : nullptr);
      }
      break;
    case AdType::All: break;
  }
  // This also runs when the first network served the request: the second had nothing of this kind,
  // so it is asked to load one for a later request.
  if (reloadAppLovinAds) StartSequence(ReloadAppLovin(type));
}

void AdManager::AnswerUnshown(AdType type, const nlohmann::json& extra) {
  AdEvents::Emit(type, "requested", false, nullptr, extra);
  AdEvents::Emit(type, "failed", false, nullptr);
}

engine::Sequence AdManager::RewardedTimer() {
  // A start while the cool-down is running leaves the time left as it is instead of resetting it.
  if (cantShowRewarded) co_return;
  currentTimer = timeBetweenRewarded;
  cantShowRewarded = true;
  // Counts down in whole seconds and ends at or below zero: 60 takes 60 waits, 2.5 takes three and
  // ends at -0.5.
  while (currentTimer > 0.0f) {
    co_await engine::WaitForSeconds(1.0f);
    currentTimer -= 1.0f;
  }
  cantShowRewarded = false;
}

engine::Sequence AdManager::ReloadAppLovin(AdType type) {
  // One budget and one waiting period serve all ad kinds, so a load for a rewarded ad also holds
  // back one for an interstitial. Refused calls are not counted: with a maximum of 3, counts 0, 1
  // and 2 pass and later calls end here.
  if (isReloadingAppLovin || loadAppLovinAttempt >= maxAppLovinLoadAttempt) co_return;
  ++loadAppLovinAttempt;
  isReloadingAppLovin = true;
  if (AppLovinAdSystem* second = appLovinAdSystem.get()) second->LoadAd(type);
  // The gate reopens by time alone; the result of the load is not consulted.
  co_await engine::WaitForSeconds(ReloadAdsTimer);
  isReloadingAppLovin = false;
}
