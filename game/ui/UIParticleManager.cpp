#include "game/ui/UIParticleManager.h"

HW_REGISTER_COMPONENT(UIParticleManager);

void UIParticleManager::PlayConfetti() { confettiPlaying = true; }
void UIParticleManager::StopConfetti() { confettiPlaying = false; }
