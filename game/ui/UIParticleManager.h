#pragma once
// Holder of the victory confetti, reached through its singleton.

#include "game/core/GenericSingleton.h"

class UIParticleManager : public GenericSingleton<UIParticleManager> {
  HW_COMPONENT(UIParticleManager, GenericSingleton<UIParticleManager>)
 public:
  void PlayConfetti();
  void StopConfetti();
  bool confettiPlaying = false;  ///< what the confetti was last asked to do
};
