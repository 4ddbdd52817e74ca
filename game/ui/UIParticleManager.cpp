/*
 * Starts and stops the confetti effect, and does nothing when no particle system is assigned.
 */
#include "game/ui/UIParticleManager.h"

HW_REGISTER_COMPONENT(UIParticleManager);

void UIParticleManager::DeclareFields(engine::Fields<UIParticleManager>& f) { f.Add("confetti", &UIParticleManager::confetti); }

void UIParticleManager::PlayConfetti() {
  if (confetti) confetti->Play();
}

void UIParticleManager::StopConfetti() {
  if (confetti) confetti->Stop();
}
