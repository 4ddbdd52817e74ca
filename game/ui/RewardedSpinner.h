#pragma once
// A waiting spinner shown until a rewarded advertisement is ready. Restart shows it again and
// waits again: a purchase paid by an advertisement uses the ready one up.

#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "game/ui/UiTask.h"

class RewardedSpinner : public engine::Component {
  HW_COMPONENT(RewardedSpinner, engine::Component)
 public:
  engine::Ref<engine::Image> _image;  ///< the spinner graphic on the same object, fetched at creation

  void Awake() override;
  void Start() override;

  /// Waits for a ready advertisement, then hides the spinner; a failure of the wait still does,
  /// and is then passed on.
  Utils::Tasks::Task RewardedReady(Utils::Tasks::CancellationToken ct);
  Utils::Tasks::Task WaitForRewardedAd(Utils::Tasks::CancellationToken ct);
  /// Shows the spinner and waits again, without waiting for the outcome.
  void Restart();
};
