#pragma once
// A sample for trying the ad manager from buttons: starts the networks without a banner and
// offers the three button actions. The game does not use it.

#include "engine/core/Scene.h"

class AdsExample : public engine::Component {
  HW_COMPONENT(AdsExample, engine::Component)
 public:
  void Start() override;
  void ShowInterstitial();
  void ShowRewarded();
  /// Hides the second network's banner.
  void HideBanner();
};
