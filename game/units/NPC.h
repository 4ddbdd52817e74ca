#pragma once
// A unit on the road: allied or enemy, soldier or giant.

#include <cstdint>

#include "engine/core/Scene.h"
#include "game/units/NPCParticles.h"
#include "game/units/NPCTypes.h"

class GameManager;

class NPC : public engine::Component {
  HW_COMPONENT(NPC, engine::Component)
 public:
  static void DeclareFields(engine::Fields<NPC>& f);

  bool hasEnemy = false;                  ///< engaged by an attacker
  engine::Ref<engine::Transform> target;  ///< what the unit walks toward
  engine::Ref<GameManager> gm;            ///< set by whoever spawns the unit
  NPCState currentState = NPCState::idle;
  MobType mobType = MobType::NormalGuy;
  NPCParticles particles;
  int32_t maxHealth = 5;                  ///< a giant's starting health
  int32_t health = 1;

  virtual void EmotionDefeat();
  virtual void EmotionVictory();
};
