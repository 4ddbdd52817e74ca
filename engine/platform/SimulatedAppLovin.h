#pragma once
// The second ad network, simulated for the desktop and for tests. Ads load after
// `loadSeconds`, can be told to fail, and show by closing again after `showSeconds`. Events are
// raised on the main thread from Advance (the owner's clock), never inside a call from the game.
//
// It must outlive every scene it serves.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/AdSimulation.h"
#include "engine/platform/AppLovinSdk.h"

namespace engine {

class SimulatedAppLovin final : public AppLovinSdk {
 public:
  explicit SimulatedAppLovin(const AdSimulatorSettings& settings) : settings_(settings) {}

  void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  AppLovinSdkConfiguration GetSdkConfiguration() const override;
  void SetHasUserConsent(bool hasConsent) override { userConsent = hasConsent; }

  void LoadAd(AppLovinFormat format, const std::string& unit) override;
  bool IsAdReady(AppLovinFormat format, const std::string& unit) const override;
  void ShowAd(AppLovinFormat format, const std::string& unit) override;

  void CreateView(AppLovinFormat format, const std::string& unit, AppLovinViewPosition position) override;
  void SetViewBackgroundColor(AppLovinFormat format, const std::string& unit, const Color& color) override;
  void ShowView(AppLovinFormat format, const std::string& unit) override;
  void HideView(AppLovinFormat format, const std::string& unit) override;

  /// Moves the simulation on, raising what fell due.
  void Advance(double seconds) { clock_.Advance(seconds); }

  // ---- behaviour, set by tests and the application -------------------------------------------
  SimulatedAdBehaviour& Behaviour(AppLovinFormat format) { return behaviour_[static_cast<int>(format)]; }
  float loadSeconds = -1.0f;  ///< this network's load time; < 0: the shared setting
  float showSeconds = -1.0f;  ///< how long its ads stay up headless; < 0: the shared setting
  /// The consent-dialog state its configuration reports; unset: the shared setting.
  std::optional<AppLovinConsentDialogState> consentDialogState;

  /// Full-screen ads waiting for the viewer to close them (settings' viewerCloses), oldest first.
  const std::vector<SimulatedAdOnScreen>& onScreen() const { return onScreen_; }
  /// The viewer closes the newest of them; its events follow at the next step.
  void CloseOnScreen(bool watchedToEnd);
  /// A tap on an ad that is up (or a view that is visible): `clicked` at the next step.
  void Click(AppLovinFormat format, const std::string& unit);

  // ---- what the game did, for tests -----------------------------------------------------------
  int initializeCalls = 0;
  mutable int configurationQueries = 0;
  std::optional<bool> userConsent;     ///< what the game declared, if anything
  std::vector<SimulatedAdCall> loads;  ///< full-screen loads and view creations, in order
  std::vector<SimulatedAdCall> shows;  ///< full-screen shows, in order
  /// The key the game set; tests compare it, nothing prints it.
  const std::string& sdkKey() const { return sdkKey_; }
  int showing() const { return showing_; }
  bool viewVisible(AppLovinFormat format, const std::string& unit) const;
  bool anyViewVisible() const;
  double now() const { return clock_.now(); }

 private:
  struct Unit {
    bool ready = false;      ///< full screen: loaded and not yet shown
    bool onScreen = false;
    bool created = false;    ///< view: exists
    bool visible = false;    ///< view: shown
    bool viewLoaded = false;
    Color background{0, 0, 0, 0};
  };
  using Key = std::pair<AppLovinFormat, std::string>;

  AppLovinSdkConfiguration Configuration() const;
  float LoadSeconds() const { return loadSeconds >= 0.0f ? loadSeconds : settings_.loadSeconds; }
  float ShowSeconds() const { return showSeconds >= 0.0f ? showSeconds : settings_.showSeconds; }
  void LeaveScreen(AppLovinFormat format, const std::string& unit, bool watched);
  AppLovinFullScreenEvents& FullScreenEvents(AppLovinFormat format);
  AppLovinViewEvents& ViewEvents(AppLovinFormat format);
  static bool IsView(AppLovinFormat format);
  static bool IsRewardedFormat(AppLovinFormat format);
  void Record(std::vector<SimulatedAdCall>& into, AppLovinFormat format, const std::string& unit);

  const AdSimulatorSettings& settings_;
  AdSimulationClock clock_;
  std::string sdkKey_;
  bool initialized_ = false;
  int showing_ = 0;
  SimulatedAdBehaviour behaviour_[5];
  std::map<Key, Unit> units_;
  std::vector<SimulatedAdOnScreen> onScreen_;
};

}  // namespace engine
