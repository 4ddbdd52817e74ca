#pragma once
// The one place the game asks for advertisements. Without an ad network behind it, an
// interstitial's completion runs at once and a rewarded ad fails with the connection message,
// so the game flow never waits on an ad that cannot come.

#include <functional>
#include <string>

#include "engine/core/Scene.h"

class AdManager : public engine::Component {
  HW_COMPONENT(AdManager, engine::Component)
 public:
  using RewardedResult = std::function<void(bool success, const std::string& message)>;
  using InterstitialCompletion = std::function<void()>;

  static engine::Ref<AdManager> instance;  ///< the first manager created

  void Awake() override;

  /// Runs `OnComplete` exactly once: when a shown ad closes, or at once when none can be shown.
  virtual void ShowInterstitial(InterstitialCompletion OnComplete = {});
  /// Calls `callback` with (true, message) when the reward is earned, (false, message) on failure.
  virtual void ShowRewarded(RewardedResult callback = {});
};
