/*
 * Passes each sample action on to the ad manager and does nothing while there is none. Results go
 * only to the log, and the rewarded message is used just for failures.
 */
#include "game/ads/AdsExample.h"

#include "engine/core/Log.h"
#include "game/ads/AdManager.h"

HW_REGISTER_COMPONENT(AdsExample);

void AdsExample::Start() {
  if (AdManager* ads = AdManager::Instance()) ads->InitializeAds(false);
}

void AdsExample::ShowInterstitial() {
  if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitial([] { engine::Log::Info("Interstitial completed"); });
}

void AdsExample::ShowRewarded() {
  if (AdManager* ads = AdManager::Instance())
    ads->ShowRewarded([](bool success, const std::string& message) {
      engine::Log::Info(success ? std::string("Rewarded ad paid") : "Rewarded ad failed: " + message);
    });
}

void AdsExample::HideBanner() {
  if (AdManager* ads = AdManager::Instance()) ads->DestroyBanner();
}
