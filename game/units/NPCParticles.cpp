/*
 * Registers both effect references by name, so a unit's template can set them.
 */
#include "game/units/NPCParticles.h"

void NPCParticles::DeclareFields(engine::Fields<NPCParticles>& f) {
  f.Add("takeDamage", &NPCParticles::takeDamage);
  f.Add("coinPop", &NPCParticles::coinPop);
}
