/*
 * Carries interstitial and rewarded requests from the caller to the SDK and their outcomes back. A
 * show call stores the caller's action, clears the outcome flags left from before and asks the
 * SDK; signal handlers then mark an outcome, and Update hands it over once or drops it when no
 * request is waiting. Initialize comes first, because it starts the SDK and schedules LoadAds,
 * which connects the handlers for the three formats in use. The handlers hold a pointer to this
 * object, so they are disconnected when it goes.
 */
#include "game/ads/AppLovinAdSystem.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "game/ads/AdEvents.h"
#include "game/ads/AdResponses.h"

HW_REGISTER_COMPONENT(AppLovinAdSystem);

using engine::AppLovinErrorCode;
using engine::AppLovinFormat;

namespace {
std::string CodeName(AppLovinErrorCode code) { return engine::EnumName(code); }
}  // namespace

void AppLovinAdSystem::DeclareFields(engine::Fields<AppLovinAdSystem>& f) {
  f.Add("MaxSdkKey", &AppLovinAdSystem::MaxSdkKey);
  f.Add("InterstitialAdUnitId", &AppLovinAdSystem::InterstitialAdUnitId);
  f.Add("RewardedAdUnitId", &AppLovinAdSystem::RewardedAdUnitId);
  f.Add("BannerAdUnitId", &AppLovinAdSystem::BannerAdUnitId);
}

// After OnDestroy the list is empty and this does nothing; without OnDestroy, handlers that
// captured this object would outlive it.
AppLovinAdSystem::~AppLovinAdSystem() { DisconnectAll(); }

// Looked up on each call and not kept. The result is null outside a scene or where no SDK service
// is found, so callers must test it.
engine::AppLovinSdk* AppLovinAdSystem::Sdk() const {
  engine::Scene* s = sceneOrNull();
  return s ? s->FindService<engine::AppLovinSdk>() : nullptr;
}

// Pairs each connection with the action that undoes it. The action refers to the signal itself, so
// the signal must still exist when DisconnectAll runs; the id picks out this one handler among
// others on the same signal.
template <class... Args, class Fn>
void AppLovinAdSystem::Connect(engine::Signal<Args...>& signal, Fn&& fn) {
  const int id = signal.Connect(std::forward<Fn>(fn));
  disconnects_.push_back([&signal, id] { signal.Disconnect(id); });
}

void AppLovinAdSystem::DisconnectAll() {
  for (auto& disconnect : disconnects_) disconnect();
  disconnects_.clear();
}

// Doubles by shifting: attempt 3 gives 1 << 3 = 8 seconds. The clamp holds the shift between 0 and
// 6, so attempt 40 still gives 64 and a negative count gives 1; shifting an int by 40 or by a
// negative number would be undefined.
float AppLovinAdSystem::RetryDelay(int32_t attempt) {
  return static_cast<float>(1 << std::clamp(attempt, 0, 6));
}

// ---- start-up --------------------------------------------------------------------------------

void AppLovinAdSystem::Initialize(bool /*testMode*/) {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) {
    engine::Log::Info("AppLovin: no ad SDK on this platform, no ads from this network");
    return;
  }
  // Connected before InitializeSdk, so the signal cannot fire unheard. The handler looks the SDK
  // up again when it runs instead of relying on the local pointer.
  Connect(sdk->initialized, [this](const engine::AppLovinSdkConfiguration& config) {
    // Where consent must be asked for and nobody has asked, the player has not given it.
    if (config.consentDialogState == engine::AppLovinConsentDialogState::Applies)
      if (engine::AppLovinSdk* s = Sdk()) s->SetHasUserConsent(false);
  });
  sdk->SetSdkKey(MaxSdkKey);
  sdk->InitializeSdk();
  Invoke("LoadAds", [this] { LoadAds(); }, 0.0f);
}

bool AppLovinAdSystem::IsSdkInitialized() const {
  engine::AppLovinSdk* sdk = Sdk();
  return sdk && sdk->IsInitialized();
}

void AppLovinAdSystem::HandlePrivacy() {
  if (engine::AppLovinSdk* sdk = Sdk()) Connect(sdk->initialized, [](const engine::AppLovinSdkConfiguration&) {});
}

// Each step connects its format's handlers before the first load, so an early failure is not
// missed.
void AppLovinAdSystem::LoadAds() {
  InitializeInterstitialAds();
  InitializeRewardedAds();
  InitializeBannerAds();
}

// ---- delivery --------------------------------------------------------------------------------

void AppLovinAdSystem::Update() {
  if (callInterstitialCallback) {
    // The flags are lowered before the completion runs, because it may call ShowInterstitial and
    // raise them again for the next request. An outcome without a request, such as a failed load
    // at start-up, is dropped here.
    callInterstitialCallback = false;
    if (interstitialRequested_) {
      interstitialRequested_ = false;
      // The action is moved out and the member emptied first, so a new request made inside it is
      // not overwritten. A moved-from std::function has no specified content, hence the explicit
      // null.
      InterstitialCompletion completion = std::move(onInterstitialCompleted);
      onInterstitialCompleted = nullptr;
      AdEvents::Emit(AdType::Interstitial, interstitialSucess ? "closed" : "failed", interstitialSucess,
                     AdEvents::kSecondNetwork);
      if (completion) completion();
    }
  }
  // Taken and cleared on every Update, so a dismissal counts once. If a reward was marked before
  // the same Update, the branch below delivers the reward and the dismissal is ignored; if the
  // reward went out in an earlier frame, rewardedRequested_ is already false and the dismissal
  // answers nothing.
  const bool dismissed = std::exchange(rewardedDismissed_, false);
  if (callRewardedCallback) {
    callRewardedCallback = false;
    if (rewardedRequested_) {
      rewardedRequested_ = false;
      RewardedResult callback = std::move(onRewardedCompleted);
      onRewardedCompleted = nullptr;
      AdEvents::Emit(AdType::Rewarded, rewardedSucess ? "rewarded" : "failed", rewardedSucess, AdEvents::kSecondNetwork);
      if (callback) callback(rewardedSucess, AdResponses::cantConnectAdService);
    }
  } else if (dismissed && rewardedRequested_) {
    // Closed before the reward: that answers the request, and the caller hears nothing. A
    // failed load that follows must not answer it again.
    rewardedRequested_ = false;
    onRewardedCompleted = nullptr;
    AdEvents::Emit(AdType::Rewarded, "closed", true, AdEvents::kSecondNetwork);
  }
}

void AppLovinAdSystem::MarkInterstitialOutcome(bool closed) {
  if (callInterstitialCallback) return;  // the first outcome answers
  callInterstitialCallback = true;
  interstitialSucess = closed;
}

// A reward, a dismissal and a failed reload can all come before one Update; since the first mark
// stays, the reward is kept and the later failure is ignored.
void AppLovinAdSystem::MarkRewardedOutcome(bool success) {
  if (callRewardedCallback) return;
  callRewardedCallback = true;
  rewardedSucess = success;
}

// Works on the completion it is given, not on the members, because those already belong to the
// newer request. The failed event goes out even when the replaced request had no action to call.
void AppLovinAdSystem::AnswerReplaced(InterstitialCompletion completion) {
  AdEvents::Emit(AdType::Interstitial, "failed", false, AdEvents::kSecondNetwork);
  if (completion) completion();
}

void AppLovinAdSystem::AnswerReplaced(RewardedResult callback) {
  AdEvents::Emit(AdType::Rewarded, "failed", false, AdEvents::kSecondNetwork);
  if (callback) callback(false, AdResponses::cantConnectAdService);
}

// ---- interstitial ----------------------------------------------------------------------------

void AppLovinAdSystem::InitializeInterstitialAds() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinFullScreenEvents& e = sdk->interstitialEvents;
  // A good load ends the run of failures, so the next failure waits 2 seconds again.
  Connect(e.loaded, [this](const std::string&) { interstitialRetryAttempt = 0; });
  Connect(e.loadFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Interstitial failed to load with error code: " + CodeName(code));
    // ShowInterstitial loads the next ad right after showing one, so a failure during display
    // concerns that next ad and says nothing about the request being served.
    if (!interstitialOnScreen_) MarkInterstitialOutcome(false);
    // Counted before the delay is worked out: the first failure gives RetryDelay(1) = 2 seconds,
    // the fourth RetryDelay(4) = 16.
    ++interstitialRetryAttempt;
    Invoke("LoadInterstitial", [this] { LoadInterstitial(); }, RetryDelay(interstitialRetryAttempt));
  });
  Connect(e.displayFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Interstitial failed to display with error code: " + CodeName(code));
    interstitialOnScreen_ = false;
    LoadInterstitial();
    MarkInterstitialOutcome(false);
  });
  Connect(e.hidden, [this](const std::string&) {
    interstitialOnScreen_ = false;
    // Marked before the reload: the on-screen flag is already down, so a load failure raised
    // inside LoadInterstitial would otherwise answer the request as failed.
    MarkInterstitialOutcome(true);
    engine::Log::Info("Interstitial Closed");
    LoadInterstitial();
  });
  Connect(e.revenuePaid, [](const std::string&, double) { engine::Log::Info("Interstitial revenue paid"); });
  LoadInterstitial();
}

void AppLovinAdSystem::LoadInterstitial() {
  if (engine::AppLovinSdk* sdk = Sdk()) sdk->LoadAd(AppLovinFormat::Interstitial, InterstitialAdUnitId);
}

bool AppLovinAdSystem::IsInterstitialReady() const {
  engine::AppLovinSdk* sdk = Sdk();
  return sdk && sdk->IsAdReady(AppLovinFormat::Interstitial, InterstitialAdUnitId);
}

void AppLovinAdSystem::ShowInterstitial(InterstitialCompletion completion) {
  // A request still waiting is answered once this one stands, so that its completion may ask
  // for another ad.
  const bool replacing = std::exchange(interstitialRequested_, true);
  InterstitialCompletion replaced = std::exchange(onInterstitialCompleted, std::move(completion));
  callInterstitialCallback = false;  // only what happens from now on answers this request
  if (engine::AppLovinSdk* sdk = Sdk()) {
    if (sdk->IsAdReady(AppLovinFormat::Interstitial, InterstitialAdUnitId)) {
      interstitialOnScreen_ = true;
      sdk->ShowAd(AppLovinFormat::Interstitial, InterstitialAdUnitId);
      LoadInterstitial();
    } else {
      // Nothing is ready, so a load is started first and the show follows it. The on-screen flag
      // is not raised here, which lets a failed load answer the request.
      LoadInterstitial();
      sdk->ShowAd(AppLovinFormat::Interstitial, InterstitialAdUnitId);
    }
  } else {
    // Without an SDK no event will come, so the failure is marked here; the caller still hears of
    // it from Update and not inside this call.
    MarkInterstitialOutcome(false);
  }
  if (replacing) AnswerReplaced(std::move(replaced));
}

// ---- rewarded --------------------------------------------------------------------------------

void AppLovinAdSystem::InitializeRewardedAds() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinFullScreenEvents& e = sdk->rewardedEvents;
  Connect(e.loaded, [this](const std::string&) { rewardedRetryAttempt = 0; });
  Connect(e.loadFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Rewarded ad failed to load with error code: " + CodeName(code));
    // The displayed handler loads the next ad while the current one plays; a failure of that load
    // must not cost the player a reward still to come.
    if (!rewardedOnScreen_) MarkRewardedOutcome(false);
    ++rewardedRetryAttempt;
    Invoke("LoadRewardedAd", [this] { LoadRewardedAd(); }, RetryDelay(rewardedRetryAttempt));
  });
  Connect(e.displayFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Rewarded ad failed to display with error code: " + CodeName(code));
    rewardedOnScreen_ = false;
    LoadRewardedAd();
    MarkRewardedOutcome(false);
  });
  Connect(e.displayed, [this](const std::string&) {
    engine::Log::Info("Rewarded ad displayed");
    LoadRewardedAd();
  });
  Connect(e.clicked, [](const std::string&) { engine::Log::Info("Rewarded ad clicked"); });
  // Only notes the dismissal and marks no outcome itself, so a reward signalled after it but
  // before the next Update can still count.
  Connect(e.hidden, [this](const std::string&) {
    rewardedOnScreen_ = false;
    rewardedDismissed_ = true;
    engine::Log::Info("Rewarded ad dismissed");
    LoadRewardedAd();
  });
  Connect(e.rewardReceived, [this](const std::string&, const engine::AppLovinReward&) { MarkRewardedOutcome(true); });
  Connect(e.revenuePaid, [this](const std::string&, double) {
    engine::Log::Info("Rewarded ad revenue paid");
    if (engine::AppLovinSdk* s = Sdk()) s->GetSdkConfiguration();
  });
  LoadRewardedAd();
}

void AppLovinAdSystem::LoadRewardedAd() {
  if (engine::AppLovinSdk* sdk = Sdk()) sdk->LoadAd(AppLovinFormat::Rewarded, RewardedAdUnitId);
}

bool AppLovinAdSystem::IsRewardedAdReady() const {
  engine::AppLovinSdk* sdk = Sdk();
  return sdk && sdk->IsAdReady(AppLovinFormat::Rewarded, RewardedAdUnitId);
}

void AppLovinAdSystem::ShowRewarded(RewardedResult callback) {
  const bool replacing = std::exchange(rewardedRequested_, true);
  RewardedResult replaced = std::exchange(onRewardedCompleted, std::move(callback));
  callRewardedCallback = false;
  // A dismissal left from an earlier ad would otherwise end this new request as closed at the next
  // Update.
  rewardedDismissed_ = false;
  if (engine::AppLovinSdk* sdk = Sdk()) {
    if (sdk->IsAdReady(AppLovinFormat::Rewarded, RewardedAdUnitId)) {
      rewardedOnScreen_ = true;
      sdk->ShowAd(AppLovinFormat::Rewarded, RewardedAdUnitId);
    } else {
      MarkRewardedOutcome(false);  // nothing went on screen: nothing else would answer
    }
    LoadRewardedAd();
  } else {
    MarkRewardedOutcome(false);
  }
  if (replacing) AnswerReplaced(std::move(replaced));
}

// ---- banner ----------------------------------------------------------------------------------

void AppLovinAdSystem::InitializeBannerAds() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinViewEvents& e = sdk->bannerEvents;
  Connect(e.loaded, [this](const std::string&) {
    bannerIsLoaded = true;
    engine::Log::Info("Banner ad loaded");
  });
  Connect(e.loadFailed, [](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Banner ad failed to load with error code: " + CodeName(code));
  });
  Connect(e.clicked, [](const std::string&) { engine::Log::Info("Banner ad clicked"); });
  Connect(e.revenuePaid, [this](const std::string&, double) {
    engine::Log::Info("Banner ad revenue paid");
    if (engine::AppLovinSdk* s = Sdk()) s->GetSdkConfiguration();
  });
  LoadBanner();
}

void AppLovinAdSystem::LoadBanner() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  // The view is created under the banner's unit id, and showing or hiding it later uses the same
  // id, so the id must not change in between.
  sdk->CreateView(AppLovinFormat::Banner, BannerAdUnitId, engine::AppLovinViewPosition::BottomCenter);
  sdk->SetViewBackgroundColor(AppLovinFormat::Banner, BannerAdUnitId, engine::Color{0, 0, 0, 1});
}

void AppLovinAdSystem::ShowBanner() {
  isShowing = true;
  if (engine::AppLovinSdk* sdk = Sdk()) sdk->ShowView(AppLovinFormat::Banner, BannerAdUnitId);
}

void AppLovinAdSystem::HideBanner() {
  if (engine::AppLovinSdk* sdk = Sdk()) sdk->HideView(AppLovinFormat::Banner, BannerAdUnitId);
}

void AppLovinAdSystem::ToggleBannerVisibility() {
  if (engine::AppLovinSdk* sdk = Sdk()) {
    if (isBannerShowing) sdk->HideView(AppLovinFormat::Banner, BannerAdUnitId);
    else sdk->ShowView(AppLovinFormat::Banner, BannerAdUnitId);
  }
  isBannerShowing = !isBannerShowing;
}

void AppLovinAdSystem::LoadAd(AdType adType) {
  switch (adType) {
    case AdType::Rewarded: LoadRewardedAd(); break;
    case AdType::Interstitial: LoadInterstitial(); break;
    case AdType::Banner: LoadBanner(); break;
    // Covers the three formats that LoadAds sets up; the rewarded interstitial and the medium
    // rectangle are not part of it.
    case AdType::All:
      LoadInterstitial();
      LoadBanner();
      LoadRewardedAd();
      break;
  }
}

// ---- formats the game does not use -------------------------------------------------------------

void AppLovinAdSystem::InitializeRewardedInterstitialAds() {
  // This format stands outside the request scheme: it sets no outcome flags, Update does not look
  // at it, and a reward is logged without reaching a caller. Its failures have their own counter,
  // so they do not lengthen the waits of the other formats.
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinFullScreenEvents& e = sdk->rewardedInterstitialEvents;
  Connect(e.loaded, [this](const std::string&) {
    engine::Log::Info("Rewarded interstitial ad loaded");
    rewardedInterstitialRetryAttempt = 0;
  });
  Connect(e.loadFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Rewarded interstitial ad failed to load with error code: " + CodeName(code));
    ++rewardedInterstitialRetryAttempt;
    Invoke("LoadRewardedInterstitialAd", [this] { LoadRewardedInterstitialAd(); },
           RetryDelay(rewardedInterstitialRetryAttempt));
  });
  Connect(e.displayFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Rewarded interstitial ad failed to display with error code: " + CodeName(code));
    LoadRewardedInterstitialAd();
  });
  Connect(e.displayed, [](const std::string&) { engine::Log::Info("Rewarded interstitial ad displayed"); });
  Connect(e.clicked, [](const std::string&) { engine::Log::Info("Rewarded interstitial ad clicked"); });
  Connect(e.hidden, [this](const std::string&) {
    engine::Log::Info("Rewarded interstitial ad dismissed");
    LoadRewardedInterstitialAd();
  });
  Connect(e.rewardReceived, [](const std::string&, const engine::AppLovinReward&) {
    engine::Log::Info("Rewarded interstitial ad received reward");
  });
  Connect(e.revenuePaid, [this](const std::string&, double) {
    engine::Log::Info("Rewarded interstitial ad revenue paid");
    if (engine::AppLovinSdk* s = Sdk()) s->GetSdkConfiguration();
  });
  LoadRewardedInterstitialAd();
}

void AppLovinAdSystem::LoadRewardedInterstitialAd() {
  if (engine::AppLovinSdk* sdk = Sdk()) sdk->LoadAd(AppLovinFormat::RewardedInterstitial, RewardedInterstitialAdUnitId);
}

void AppLovinAdSystem::ShowRewardedInterstitialAd() {
  engine::AppLovinSdk* sdk = Sdk();
  // When no ad is ready nothing is shown, and the caller gets no answer either way.
  if (sdk && sdk->IsAdReady(AppLovinFormat::RewardedInterstitial, RewardedInterstitialAdUnitId))
    sdk->ShowAd(AppLovinFormat::RewardedInterstitial, RewardedInterstitialAdUnitId);
}

void AppLovinAdSystem::InitializeMRecAds() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinViewEvents& e = sdk->mrecEvents;
  Connect(e.loaded, [](const std::string&) { engine::Log::Info("MRec ad loaded"); });
  Connect(e.loadFailed, [](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("MRec ad failed to load with error code: " + CodeName(code));
  });
  Connect(e.clicked, [](const std::string&) { engine::Log::Info("MRec ad clicked"); });
  Connect(e.revenuePaid, [this](const std::string&, double) {
    engine::Log::Info("MRec ad revenue paid");
    if (engine::AppLovinSdk* s = Sdk()) s->GetSdkConfiguration();
  });
  // Created after the handlers are connected, so they are in place for the view's first load.
  sdk->CreateView(AppLovinFormat::MRec, MRecAdUnitId, engine::AppLovinViewPosition::BottomCenter);
}

void AppLovinAdSystem::ToggleMRecVisibility() {
  if (engine::AppLovinSdk* sdk = Sdk()) {
    if (isMRecShowing) sdk->HideView(AppLovinFormat::MRec, MRecAdUnitId);
    else sdk->ShowView(AppLovinFormat::MRec, MRecAdUnitId);
  }
  isMRecShowing = !isMRecShowing;
}

// Cuts the handlers as soon as the component is destroyed, so no signal calls into it between then
// and its deletion.
void AppLovinAdSystem::OnDestroy() { DisconnectAll(); }
