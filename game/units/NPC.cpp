#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(NPC);

void NPC::DeclareFields(engine::Fields<NPC>& f) {
  f.Add("hasEnemy", &NPC::hasEnemy);
  f.Add("target", &NPC::target);
  f.Add("currentState", &NPC::currentState);
  f.Add("mobType", &NPC::mobType);
  f.Add("particles", &NPC::particles);
  f.Add("maxHealth", &NPC::maxHealth);
  f.Add("health", &NPC::health);
}

void NPC::EmotionDefeat() { currentState = NPCState::emotion; }
void NPC::EmotionVictory() { currentState = NPCState::emotion; }
