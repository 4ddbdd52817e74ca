#pragma once
// Keeps its button unusable until a rewarded advertisement is ready, then makes it usable for
// good. The template sets the button not interactable to begin with.

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "game/ui/UiTask.h"

class RewardedAdButton : public engine::Component {
  HW_COMPONENT(RewardedAdButton, engine::Component)
 public:
  engine::Ref<engine::Button> _button;  ///< the button on the same object, fetched at creation

  void Awake() override;
  void Start() override;

  /// Waits for a ready advertisement, then makes the button interactable; a failure of the wait
  /// still does, and is then passed on.
  Utils::Tasks::Task RewardedReady(Utils::Tasks::CancellationToken ct);
  /// Ends when `ct` is cancelled or a rewarded advertisement is ready; fails at once without an
  /// ad manager.
  Utils::Tasks::Task WaitForRewardedAd(Utils::Tasks::CancellationToken ct);
};
