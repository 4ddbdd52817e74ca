#pragma once
// The stage indicator: "level - stage" with one light per stage played, or the boss banner.

#include <cstdint>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class UIStages : public engine::Component {
  HW_COMPONENT(UIStages, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UIStages>& f);

  engine::Ref<engine::Animator> animator;               ///< plays the indicator's "fade" trigger
  std::vector<engine::Ref<engine::Image>> stageImages;  ///< one light per stage
  engine::Ref<engine::Text> roundText;
  engine::Ref<engine::SceneObject> boss;                ///< shown for a boss level
  engine::Ref<engine::SceneObject> panel;               ///< holds the stage lights
  int32_t currentRound = 1;                             ///< 0-based stage index; every reset sets 0

  void ResetRound();
  void DisplayFirstRound();
  /// The next stage's light; past the last light, back to a reset indicator.
  void DisplayNextRound();
  void ShowBossLevel();
  /// Lights 0 to `round`, the others off.
  void SetStageLight(int round);

 private:
  /// "level - stage", the level being levels completed + 1.
  void SetRoundText();
  void Fade();
};
