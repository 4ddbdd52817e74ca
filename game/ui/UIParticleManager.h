#pragma once
// Holder of the victory confetti, reached through its singleton.

#include "engine/render/ParticleSystem.h"
#include "game/core/GenericSingleton.h"

class UIParticleManager : public GenericSingleton<UIParticleManager> {
  HW_COMPONENT(UIParticleManager, GenericSingleton<UIParticleManager>)
 public:
  static void DeclareFields(engine::Fields<UIParticleManager>& f);

  engine::Ref<engine::ParticleSystem> confetti;

  void PlayConfetti();
  void StopConfetti();
};
