/*
 * Takes the full-screen ads through a cycle of load, show, answer and reload, and keeps a banner
 * beside them. Initialize picks the units and the main-thread poster, which must be set before a
 * load because the handlers copy it. A show request stores its callback and raises a requested
 * flag; the first answer clears the flag and takes the callback, and later ones are ignored.
 * Before a load replaces an ad, it detaches and destroys the former one, so the stored handler ids
 * match the current object.
 */
#include "game/ads/AdMobAdSystem.h"

#include <utility>

#include "engine/core/Log.h"
#include "game/ads/AdEvents.h"
#include "game/ads/AdResponses.h"

HW_REGISTER_COMPONENT(AdMobAdSystem);

namespace {
constexpr float kReloadAfterShow = 4.0f;  // seconds between a closed ad and the next request
}

void AdMobAdSystem::DeclareFields(engine::Fields<AdMobAdSystem>& f) {
  f.Add("bannerTestUnit", &AdMobAdSystem::bannerTestUnit);
  f.Add("bannerMainUnit", &AdMobAdSystem::bannerMainUnit);
  f.Add("interstitialTestUnit", &AdMobAdSystem::interstitialTestUnit);
  f.Add("interstitialMainUnit", &AdMobAdSystem::interstitialMainUnit);
  f.Add("rewardedTestUnit", &AdMobAdSystem::rewardedTestUnit);
  f.Add("rewardedMainUnit", &AdMobAdSystem::rewardedMainUnit);
}

AdMobAdSystem::~AdMobAdSystem() {
  // The SDK shares the ad objects and may still raise on them: no handler may outlive us.
  DetachBanner();
  DetachInterstitial();
  DetachRewarded(true);
}

// Looked up on each call instead of being kept. Null means no scene or no such service, and
// callers test for it.
engine::AdMobSdk* AdMobAdSystem::Sdk() const {
  engine::Scene* s = sceneOrNull();
  return s ? s->FindService<engine::AdMobSdk>() : nullptr;
}

void AdMobAdSystem::Initialize(bool testMode) {
  bannerUnit = testMode ? bannerTestUnit : bannerMainUnit;
  interstitialUnit = testMode ? interstitialTestUnit : interstitialMainUnit;
  rewardedUnit = testMode ? rewardedTestUnit : rewardedMainUnit;
  engine::AdMobSdk* sdk = Sdk();
  if (!sdk) {
    engine::Log::Info("AdMob: no ad SDK on this platform, no ads from this network");
    return;
  }
  // Taken before the SDK starts, since the ready callback and the later handlers carry copies, and
  // HandleRewardedCallBack uses it without a check.
  mainThread_ = engine::MainThreadExecutor::Of(scene()).poster();
  // The callback only queues work, as it may run off the main thread. The Ref is resolved inside
  // the queued part, so a component gone by then yields null and nothing loads.
  sdk->Initialize([post = mainThread_, self = engine::Ref<AdMobAdSystem>(this)] {
    post.ExecuteInUpdate([self] {
      if (AdMobAdSystem* system = self.get()) {
        system->LoadBanner();
        system->LoadRewardedAd();
        system->LoadInterstitial();
      }
    });
  });
}

// ---- banner ----------------------------------------------------------------------------------

void AdMobAdSystem::LoadBanner() {
  engine::AdMobSdk* sdk = Sdk();
  if (!sdk) return;
  // Handlers come off first, so a late event from the old view cannot change bannerIsLoaded once
  // the new view is in place.
  if (banner) {
    DetachBanner();
    banner->Destroy();
  }
  banner = sdk->CreateBannerView(bannerUnit, engine::kStandardBannerSize, engine::AdPosition::Bottom);
  // These three run on the SDK's thread and touch nothing but the atomic flag; they are
  // removed before this component goes.
  bannerLoaded_ = banner->loaded.Add([this] { bannerIsLoaded = true; });
  bannerOpening_ = banner->opening.Add([this] { bannerIsLoaded = true; });
  bannerFailed_ = banner->failedToLoad.Add([this](const engine::AdError&) { bannerIsLoaded = false; });
  banner->Load(engine::AdRequest{});
  banner->Hide();  // visible only when the ad manager shows it
}

void AdMobAdSystem::ShowBanner() {
  if (banner) banner->Show();
}

void AdMobAdSystem::HideBanner() {
  if (banner) banner->Hide();
}

// ---- interstitial ----------------------------------------------------------------------------

void AdMobAdSystem::LoadInterstitial() {
  engine::AdMobSdk* sdk = Sdk();
  if (!sdk) return;
  if (interstitial) {
    DetachInterstitial();
    interstitial->Destroy();
  }
  interstitial = sdk->CreateInterstitialAd(interstitialUnit);
  // The handlers below capture the poster and this Ref by value, not the raw pointer, so an event
  // raised late finds either the component or null.
  const engine::Ref<AdMobAdSystem> self(this);
  interstitialClosed_ = interstitial->closed.Add([post = mainThread_, self] {
    post.ExecuteInUpdate([self] {
      if (AdMobAdSystem* system = self.get()) system->OnInterestialSuccess();
    });
  });
  interstitialFailedToShow_ = interstitial->failedToShow.Add([post = mainThread_, self](const engine::AdError&) {
    post.ExecuteInUpdate([self] {
      if (AdMobAdSystem* system = self.get()) system->OnInterestialFailed();
    });
  });
  interstitial->Load(engine::AdRequest{});
}

void AdMobAdSystem::ShowInterstitial(InterstitialCompletion c) {
  // A request still waiting is answered once this one stands, so that its completion may ask
  // for another ad.
  const bool replacing = interstitialRequested_;
  // With A pending and B arriving, A's completion is moved out, B is stored and shown, and A is
  // answered last. Were A answered before B is stored, a request made by A's completion would be
  // overwritten by B.
  InterstitialCompletion replaced = std::move(onInterstitialCompleted);
  onInterstitialCompleted = nullptr;
  interstitialRequested_ = false;
  if (IsInterstitialReady()) {
    onInterstitialCompleted = std::move(c);
    interstitialRequested_ = true;
    interstitial->Show();
  } else if (c) {
    c();  // nothing to show: complete now, and keep nothing pending that a stray event could run
  }
  if (replacing) AnswerReplaced(std::move(replaced));
}

void AdMobAdSystem::OnInterestialSuccess() { AfterInterstitial(true); }
void AdMobAdSystem::OnInterestialFailed() { AfterInterstitial(false); }

void AdMobAdSystem::AfterInterstitial(bool closed) {
  // Scheduled ahead of the check, so an event that answers no request still leads to a fresh ad.
  Invoke("LoadInterstitial", [this] { LoadInterstitial(); }, kReloadAfterShow);
  // One request, one answer, whatever else the SDK raises.
  if (!interstitialRequested_) return;
  interstitialRequested_ = false;
  AdEvents::Emit(AdType::Interstitial, closed ? "closed" : "failed", closed, AdEvents::kFirstNetwork);
  // Moved out and cleared before the call: the completion may request another ad, and clearing
  // afterwards would wipe the callback that request had just stored.
  InterstitialCompletion completion = std::move(onInterstitialCompleted);
  onInterstitialCompleted = nullptr;
  if (completion) completion();
}

void AdMobAdSystem::AnswerReplaced(InterstitialCompletion completion) {
  AdEvents::Emit(AdType::Interstitial, "failed", false, AdEvents::kFirstNetwork);
  if (completion) completion();
}

// ---- rewarded --------------------------------------------------------------------------------

void AdMobAdSystem::LoadRewardedAd() {
  engine::AdMobSdk* sdk = Sdk();
  if (!sdk) return;
  if (rewarded) {
    DetachRewarded(true);
    rewarded->Destroy();
  }
  rewarded = sdk->CreateRewardedAd(rewardedUnit);
  // Safe on the SDK's thread: HandleRewardedCallBack only queues, and both handlers are removed
  // before this component goes.
  rewardedFailedToShow_ = rewarded->failedToShow.Add([this](const engine::AdError&) { HandleRewardedCallBack(false); });
  rewardedEarned_ = rewarded->rewardEarned.Add([this](const engine::AdReward&) { HandleRewardedCallBack(true); });
  const engine::Ref<AdMobAdSystem> self(this);
  rewardedClosed_ = rewarded->closed.Add([post = mainThread_, self] {
    post.ExecuteInUpdate([self] {
      if (AdMobAdSystem* system = self.get()) system->HandleRewardedAdClosed();
    });
  });
  rewarded->Load(engine::AdRequest{});
}

void AdMobAdSystem::ShowRewarded(RewardedResult r) {
  // The flag and callback are in place before Show, so an answer finds them however soon it comes.
  // The exchanges keep the former request for the end of the method, where it is answered as
  // failed.
  const bool replacing = std::exchange(rewardedRequested_, true);
  RewardedResult replaced = std::exchange(onRewardedCompleted, std::move(r));
  // Without an ad object the failure is posted to a later update. If Initialize has not set the
  // poster, it is delivered within this call instead.
  if (rewarded) rewarded->Show();
  else if (mainThread_) HandleRewardedCallBack(false);  // nothing to show, nothing else would answer
  else DeliverRewarded(false);
  if (replacing) AnswerReplaced(std::move(replaced));
}

void AdMobAdSystem::HandleRewardedAdClosed() {
  Invoke("LoadRewardedAd", [this] { LoadRewardedAd(); }, kReloadAfterShow);
  // The reward, when earned, was raised before the close and has been delivered by now.
  if (!rewardedRequested_) return;
  rewardedRequested_ = false;
  onRewardedCompleted = nullptr;
  AdEvents::Emit(AdType::Rewarded, "closed", true, AdEvents::kFirstNetwork);
}

void AdMobAdSystem::AnswerReplaced(RewardedResult callback) {
  AdEvents::Emit(AdType::Rewarded, "failed", false, AdEvents::kFirstNetwork);
  if (callback) callback(false, AdResponses::cantConnectAdService);
}

void AdMobAdSystem::HandleRewardedCallBack(bool success) {
  mainThread_.ExecuteInUpdate([self = engine::Ref<AdMobAdSystem>(this), success] {
    if (AdMobAdSystem* system = self.get()) system->DeliverRewarded(success);
  });
}

void AdMobAdSystem::DeliverRewarded(bool success) {
  // The first answer wins: a failure queued behind an earned reward finds the flag cleared and
  // ends here, so the callback runs once.
  if (!rewardedRequested_) return;
  rewardedRequested_ = false;
  AdEvents::Emit(AdType::Rewarded, success ? "rewarded" : "failed", success, AdEvents::kFirstNetwork);
  // The same text either way; callers read it only on failure.
  RewardedResult callback = std::move(onRewardedCompleted);
  // Cleared before the callback runs, for the same reason as in AfterInterstitial: it may call
  // ShowRewarded again.
  onRewardedCompleted = nullptr;
  if (callback) callback(success, AdResponses::cantConnectAdService);
}

void AdMobAdSystem::LoadAd(AdType adType) {
  switch (adType) {
    case AdType::Rewarded: LoadRewardedAd(); break;
    case AdType::Interstitial: LoadInterstitial(); break;
    case AdType::Banner: LoadBanner(); break;
    case AdType::All:
      LoadInterstitial();
      LoadBanner();
      LoadRewardedAd();
      break;
  }
}

// ---- handlers --------------------------------------------------------------------------------

void AdMobAdSystem::OnDisable() {
  DetachBanner();
  DetachInterstitial();
  // Passing false leaves the closed handler on, so a close that comes after disabling can still
  // reach HandleRewardedAdClosed and end the pending request.
  DetachRewarded(false);
}

void AdMobAdSystem::OnDestroy() {
  // The closed handler kept by OnDisable goes now, before Destroy, so an event raised by
  // destroying the ad is not taken for the player closing it.
  DetachRewarded(true);
  if (banner) banner->Destroy();
  if (interstitial) interstitial->Destroy();
  if (rewarded) rewarded->Destroy();
}

// The ids belong to the view made by the last LoadBanner, so this must run before banner is
// reassigned.
void AdMobAdSystem::DetachBanner() {
  if (!banner) return;
  banner->loaded.Remove(bannerLoaded_);
  banner->opening.Remove(bannerOpening_);
  banner->failedToLoad.Remove(bannerFailed_);
}

void AdMobAdSystem::DetachInterstitial() {
  if (!interstitial) return;
  interstitial->closed.Remove(interstitialClosed_);
  interstitial->failedToShow.Remove(interstitialFailedToShow_);
}

void AdMobAdSystem::DetachRewarded(bool all) {
  if (!rewarded) return;
  rewarded->failedToShow.Remove(rewardedFailedToShow_);
  rewarded->rewardEarned.Remove(rewardedEarned_);
  // This handler can stay behind because it holds a Ref and a poster, while the two removed above
  // capture the raw pointer.
  if (all) rewarded->closed.Remove(rewardedClosed_);
}
