#pragma once
// An enemy fortress at the far end of a road node. The stage is won when none is left.

#include <cstdint>

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"

class GameManager;

class NPCFortress : public engine::Component {
  HW_COMPONENT(NPCFortress, engine::Component)
 public:
  static void DeclareFields(engine::Fields<NPCFortress>& f);

  int32_t bossHitPoint = 4;                   ///< health factor on boss levels
  int32_t normalHitPoint = 3;                 ///< health factor on other levels
  engine::Ref<engine::ParticleSystem> explodeParticle;  ///< played where the fortress falls; may be none
  bool canSpawn = false;                      ///< set when the attack starts
  bool isWall = false;                        ///< a wall never spawns
  engine::Ref<engine::SceneObject> parentGo;  ///< container of the units it spawned ("_EnemyHub")
  bool isDualFort = false;                    ///< one of a pair placed side by side

  void Start() override;

  /// One hit; the full behaviour (text, shake, particles, coin, sound) comes with the fortress work.
  virtual void TakeDamage(int damage);
  virtual int GetHealth() const { return health; }
  virtual void SetHealth(int hp) { health = hp; }
  /// The spawn schedule, as a sequence the game manager runs on itself.
  virtual engine::Sequence SpawnEnemies();
  int CalculateHealth();

 private:
  static engine::Sequence SpawnSchedule(engine::Ref<NPCFortress> fortress);

  int32_t health = 1;
  engine::Ref<GameManager> gm;
};
