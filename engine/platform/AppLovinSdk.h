#pragma once
// The second ad network's SDK (a mediation service) as the game reaches it: a key, consent, and
// ad units addressed by id: full-screen formats (interstitial, rewarded, rewarded interstitial)
// that are loaded, asked whether ready and shown, and view formats (banner, medium rectangle)
// that are created once and then shown or hidden. The application (or a test) registers one
// with Scene::SetService; with none registered the game has no ads from this network.
//
// Threads. Every call is made on the main thread, and the SDK raises its events there too, from
// its own per-frame work: never inside a call from the game, so a handler may call the SDK.

#include <string>

#include "engine/core/Enum.h"
#include "engine/core/Math.h"
#include "engine/core/Signal.h"

namespace engine {

HW_ENUM(AppLovinErrorCode, Unspecified, NoFill, NetworkError, NetworkTimeout, NoNetwork, AdNotReady,
        AdAlreadyShowing, InvalidConfiguration)

enum class AppLovinFormat { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec };

/// Whether the player must be asked for consent where they are.
enum class AppLovinConsentDialogState { Unknown, Applies, DoesNotApply };

struct AppLovinSdkConfiguration {
  AppLovinConsentDialogState consentDialogState = AppLovinConsentDialogState::Unknown;
  std::string countryCode;
};

struct AppLovinReward {
  std::string label;
  int amount = 0;
};

enum class AppLovinViewPosition { TopCenter, BottomCenter };

/// Events of a full-screen format; each names the ad unit.
struct AppLovinFullScreenEvents {
  Signal<const std::string&> loaded;
  Signal<const std::string&, AppLovinErrorCode> loadFailed;
  Signal<const std::string&, AppLovinErrorCode> displayFailed;
  Signal<const std::string&> displayed;
  Signal<const std::string&> clicked;
  Signal<const std::string&> hidden;  ///< the player closed it
  Signal<const std::string&, double> revenuePaid;
  Signal<const std::string&, const AppLovinReward&> rewardReceived;  ///< rewarded formats only
};

/// Events of a view format.
struct AppLovinViewEvents {
  Signal<const std::string&> loaded;
  Signal<const std::string&, AppLovinErrorCode> loadFailed;
  Signal<const std::string&> clicked;
  Signal<const std::string&, double> revenuePaid;
};

class AppLovinSdk {
 public:
  virtual ~AppLovinSdk() = default;

  /// The game's key with the service; a secret to keep out of logs.
  virtual void SetSdkKey(const std::string& key) = 0;
  /// Starts the SDK; `initialized` follows.
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  virtual AppLovinSdkConfiguration GetSdkConfiguration() const = 0;
  virtual void SetHasUserConsent(bool hasConsent) = 0;

  // Full-screen formats.
  virtual void LoadAd(AppLovinFormat format, const std::string& unit) = 0;
  virtual bool IsAdReady(AppLovinFormat format, const std::string& unit) const = 0;
  virtual void ShowAd(AppLovinFormat format, const std::string& unit) = 0;

  // View formats: creating one loads it; it stays hidden until shown.
  virtual void CreateView(AppLovinFormat format, const std::string& unit, AppLovinViewPosition position) = 0;
  virtual void SetViewBackgroundColor(AppLovinFormat format, const std::string& unit, const Color& color) = 0;
  virtual void ShowView(AppLovinFormat format, const std::string& unit) = 0;
  virtual void HideView(AppLovinFormat format, const std::string& unit) = 0;

  Signal<const AppLovinSdkConfiguration&> initialized;
  AppLovinFullScreenEvents interstitialEvents;
  AppLovinFullScreenEvents rewardedEvents;
  AppLovinFullScreenEvents rewardedInterstitialEvents;
  AppLovinViewEvents bannerEvents;
  AppLovinViewEvents mrecEvents;
};

}  // namespace engine
