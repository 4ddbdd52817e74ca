#include "game/ads/AppLovinAdSystem.h"

#include <algorithm>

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

AppLovinAdSystem::~AppLovinAdSystem() { DisconnectAll(); }

engine::AppLovinSdk* AppLovinAdSystem::Sdk() const {
  engine::Scene* s = sceneOrNull();
  return s ? s->FindService<engine::AppLovinSdk>() : nullptr;
}

template <class... Args, class Fn>
void AppLovinAdSystem::Connect(engine::Signal<Args...>& signal, Fn&& fn) {
  const int id = signal.Connect(std::forward<Fn>(fn));
  disconnects_.push_back([&signal, id] { signal.Disconnect(id); });
}

void AppLovinAdSystem::DisconnectAll() {
  for (auto& disconnect : disconnects_) disconnect();
  disconnects_.clear();
}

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

void AppLovinAdSystem::LoadAds() {
  InitializeInterstitialAds();
  InitializeRewardedAds();
  InitializeBannerAds();
}

// ---- delivery --------------------------------------------------------------------------------

void AppLovinAdSystem::Update() {
  if (callInterstitialCallback) {
    callInterstitialCallback = false;
    if (InterstitialCompletion completion = std::move(onInterstitialCompleted)) {
      onInterstitialCompleted = nullptr;
      AdEvents::Emit(AdType::Interstitial, interstitialSucess ? "closed" : "failed", interstitialSucess,
                     AdEvents::kSecondNetwork);
      completion();
    }
  }
  if (callRewardedCallback) {
    callRewardedCallback = false;
    if (RewardedResult callback = std::move(onRewardedCompleted)) {
      onRewardedCompleted = nullptr;
      AdEvents::Emit(AdType::Rewarded, rewardedSucess ? "rewarded" : "failed", rewardedSucess, AdEvents::kSecondNetwork);
      callback(rewardedSucess, AdResponses::cantConnectAdService);
    }
  }
}

void AppLovinAdSystem::MarkInterstitialOutcome(bool closed) {
  if (callInterstitialCallback) return;  // the first outcome answers
  callInterstitialCallback = true;
  interstitialSucess = closed;
}

void AppLovinAdSystem::MarkRewardedOutcome(bool success) {
  if (callRewardedCallback) return;
  callRewardedCallback = true;
  rewardedSucess = success;
}

// ---- interstitial ----------------------------------------------------------------------------

void AppLovinAdSystem::InitializeInterstitialAds() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinFullScreenEvents& e = sdk->interstitialEvents;
  Connect(e.loaded, [this](const std::string&) { interstitialRetryAttempt = 0; });
  Connect(e.loadFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Interstitial failed to load with error code: " + CodeName(code));
    if (!interstitialOnScreen_) MarkInterstitialOutcome(false);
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
  onInterstitialCompleted = std::move(completion);
  callInterstitialCallback = false;  // only what happens from now on answers this request
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) {
    MarkInterstitialOutcome(false);
    return;
  }
  if (sdk->IsAdReady(AppLovinFormat::Interstitial, InterstitialAdUnitId)) {
    interstitialOnScreen_ = true;
    sdk->ShowAd(AppLovinFormat::Interstitial, InterstitialAdUnitId);
    LoadInterstitial();
  } else {
    LoadInterstitial();
    sdk->ShowAd(AppLovinFormat::Interstitial, InterstitialAdUnitId);
  }
}

// ---- rewarded --------------------------------------------------------------------------------

void AppLovinAdSystem::InitializeRewardedAds() {
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) return;
  engine::AppLovinFullScreenEvents& e = sdk->rewardedEvents;
  Connect(e.loaded, [this](const std::string&) { rewardedRetryAttempt = 0; });
  Connect(e.loadFailed, [this](const std::string&, AppLovinErrorCode code) {
    engine::Log::Info("Rewarded ad failed to load with error code: " + CodeName(code));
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
  Connect(e.hidden, [this](const std::string&) {
    rewardedOnScreen_ = false;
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
  onRewardedCompleted = std::move(callback);
  callRewardedCallback = false;
  engine::AppLovinSdk* sdk = Sdk();
  if (!sdk) {
    MarkRewardedOutcome(false);
    return;
  }
  if (sdk->IsAdReady(AppLovinFormat::Rewarded, RewardedAdUnitId)) {
    rewardedOnScreen_ = true;
    sdk->ShowAd(AppLovinFormat::Rewarded, RewardedAdUnitId);
  }
  LoadRewardedAd();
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
    case AdType::All:
      LoadInterstitial();
      LoadBanner();
      LoadRewardedAd();
      break;
  }
}

// ---- formats the game does not use -------------------------------------------------------------

void AppLovinAdSystem::InitializeRewardedInterstitialAds() {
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
  sdk->CreateView(AppLovinFormat::MRec, MRecAdUnitId, engine::AppLovinViewPosition::BottomCenter);
}

void AppLovinAdSystem::ToggleMRecVisibility() {
  if (engine::AppLovinSdk* sdk = Sdk()) {
    if (isMRecShowing) sdk->HideView(AppLovinFormat::MRec, MRecAdUnitId);
    else sdk->ShowView(AppLovinFormat::MRec, MRecAdUnitId);
  }
  isMRecShowing = !isMRecShowing;
}

void AppLovinAdSystem::OnDestroy() { DisconnectAll(); }
