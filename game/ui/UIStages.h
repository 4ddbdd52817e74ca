#pragma once
// The stage indicator: which stage of the level is being played, or the boss banner.

#include <cstdint>

#include "engine/core/Scene.h"

class UIStages : public engine::Component {
  HW_COMPONENT(UIStages, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UIStages>& f);

  engine::Ref<engine::SceneObject> boss;   ///< shown for a boss level
  engine::Ref<engine::SceneObject> panel;  ///< holds the stage lights
  int32_t currentRound = 1;                ///< 0-based stage index; every reset sets 0

  void ResetRound();
  void DisplayFirstRound();
  void DisplayNextRound();
  void ShowBossLevel();
};
