#pragma once
// The first ad network's SDK as the game reaches it: one start-up call, and three kinds of ad
// object (a banner view, an interstitial, a rewarded ad) that the game creates per ad unit,
// loads, shows and destroys. The application (or a test) registers one with Scene::SetService;
// with none registered the game has no ads from this network.
//
// Threads. Every call is made on the main thread. The SDK raises the objects' events and the
// start-up completion on a thread of its own, at any time after the call that caused them:
// handlers set flags at most and hand everything else to the MainThreadExecutor.
//
// Lifetime. An ad object is shared between the game and the SDK; the game's Destroy ends it
// (nothing is raised for it afterwards) and dropping the last game reference destroys it too.

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/SdkEvent.h"

namespace engine {

/// What the game asks the network for; the game sends it empty.
struct AdRequest {};

/// Why a load or a show failed, as the network says it.
struct AdError {
  int code = 0;
  std::string message;
};

/// What a rewarded ad pays, as the network has it configured.
struct AdReward {
  std::string type;
  double amount = 0.0;
};

/// A banner's size in density-independent pixels.
struct AdSize {
  int width = 320;
  int height = 50;
};
/// The network's standard banner.
inline constexpr AdSize kStandardBannerSize{320, 50};

enum class AdPosition { Top, Bottom };

class AdMobBannerView {
 public:
  virtual ~AdMobBannerView() = default;
  virtual void Load(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;

  SdkEvent<> loaded;
  SdkEvent<> opening;  ///< the player tapped it and the ad opened
  SdkEvent<const AdError&> failedToLoad;
};

class AdMobInterstitialAd {
 public:
  virtual ~AdMobInterstitialAd() = default;
  virtual void Load(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;

  SdkEvent<> loaded;
  SdkEvent<const AdError&> failedToLoad;
  SdkEvent<> closed;  ///< the player closed the ad that was shown
  SdkEvent<const AdError&> failedToShow;
};

class AdMobRewardedAd {
 public:
  virtual ~AdMobRewardedAd() = default;
  virtual void Load(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;

  SdkEvent<> loaded;
  SdkEvent<const AdError&> failedToLoad;
  SdkEvent<> closed;
  SdkEvent<const AdError&> failedToShow;
  SdkEvent<const AdReward&> rewardEarned;  ///< raised before `closed` when the player watched enough
};

class AdMobSdk {
 public:
  virtual ~AdMobSdk() = default;
  /// Starts the SDK; `onComplete` runs (on the SDK's thread) once it is ready to load ads.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  virtual std::shared_ptr<AdMobBannerView> CreateBannerView(const std::string& unit, AdSize size,
                                                            AdPosition position) = 0;
  virtual std::shared_ptr<AdMobInterstitialAd> CreateInterstitialAd(const std::string& unit) = 0;
  virtual std::shared_ptr<AdMobRewardedAd> CreateRewardedAd(const std::string& unit) = 0;
};

}  // namespace engine
