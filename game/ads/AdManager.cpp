#include "game/ads/AdManager.h"

#include "engine/platform/Telemetry.h"
#include "game/ads/AdResponses.h"

HW_REGISTER_COMPONENT(AdManager);

engine::Ref<AdManager> AdManager::instance;

void AdManager::Awake() {
  if (AdManager* existing = instance.get(); existing && existing != this && existing->sceneOrNull() == sceneOrNull()) {
    scene().Destroy(this);
    return;
  }
  instance = this;
  gameObject().SetDontDestroyOnLoad(true);
}

void AdManager::ShowInterstitial(InterstitialCompletion OnComplete) {
  engine::Telemetry::Emit("ad", {{"kind", "interstitial"}, {"shown", false}});
  if (OnComplete) OnComplete();
}

void AdManager::ShowRewarded(RewardedResult callback) {
  engine::Telemetry::Emit("ad", {{"kind", "rewarded"}, {"shown", false}});
  if (callback) callback(false, AdResponses::cantConnectAdService);
}
