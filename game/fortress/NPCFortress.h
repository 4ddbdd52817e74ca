#pragma once
// An enemy fortress at the far end of a road node. Allied units that reach it take health off
// it; it shows its health, shakes and sparks at every hit, and once the attack starts it sends
// out three timed batches of enemy units whose sizes grow with the player's progress. The
// stage is won when the current node has none left.

#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "game/fortress/EnemyBatch.h"
#include "game/fortress/FortTypes.h"
#include "game/fortress/SpawnerDefinitions.h"
#include "game/fortress/UnitScores.h"

class GameManager;
class NPC;
class ShakeTransforms;

class NPCFortress : public engine::Component {
  HW_COMPONENT(NPCFortress, engine::Component)
 public:
  static void DeclareFields(engine::Fields<NPCFortress>& f);

  int32_t bossHitPoint = 4;                   ///< health factor on boss levels
  int32_t normalHitPoint = 3;                 ///< health factor on other levels
  int32_t initSpawnTime = 3;                  ///< seconds before the first batch (not in the tutorial)
  int32_t loopSpawnTime = 6;                  ///< seconds between batches (not in the tutorial)
  int32_t initBatchMultiplier = 2;            ///< divides the first batch's budget
  int32_t loopBatchMultiplier = 1;            ///< divides the later batches' budget
  SpawnerDefinitions spawnerDefinitions;
  EnemyBatch firstEnemyBatch;                 ///< sizes overwritten at run time, except in the tutorial and debug play
  EnemyBatch enemyBatch;                      ///< the later batches; its offsets place every unit
  engine::Ref<engine::TextMesh> healthText;
  engine::Ref<engine::ParticleSystem> damageParticle;   ///< played at every hit
  engine::Ref<engine::ParticleSystem> explodeParticle;  ///< played where the fortress falls; may be none

 private:
  int32_t health = 1;
  engine::Ref<GameManager> gm;

 public:
  bool canSpawn = false;                      ///< from the attack's start to the schedule's end
  bool isWall = false;                        ///< a wall never spawns

 private:
  bool isFirstSpawn = true;                   ///< the first batch has not been sent yet

 public:
  engine::Ref<engine::SceneObject> parentGo;  ///< container of the units it spawned ("_EnemyHub")

 private:
  engine::Ref<ShakeTransforms> shaker;

 public:
  bool isDualFort = false;                    ///< one of a pair side by side: smaller batches
  UnitScores unitScore;
  FortTypes fortTypes = FortTypes::normal;

  void Start() override;
  void Update() override;

  // ---- virtual operations, in the order variants rely on ----
  /// One hit of `amount` (units call it): health down (never below 0), the explosion sound when
  /// it lands exactly on 0, a shake, the sparks, and one flying coin whatever the amount.
  virtual void TakeDamage(int amount);
  virtual int GetHealth() const { return health; }
  virtual void SetHealth(int hp) { health = hp; }
  /// Places and prepares one unit this fortress just copied.
  virtual void SetNPCDefaults(NPC& npc);
  /// The spawn schedule (three batches at most), as a sequence the game manager runs on itself.
  virtual engine::Sequence SpawnEnemies();
  /// Shows the health.
  virtual void UpdateHealth();

  // ---- plain operations ----
  /// A random index into `list`: 0 <= i < its length.
  int GetRandomIndex(const std::vector<engine::Ref<engine::Transform>>& list);
  /// Spawns one batch: giants, then demolition men, then soldiers; runs on the fortress.
  engine::Sequence SpawnNPCsByBatch(EnemyBatch batch);
  void SpawnBatchTime();
  int CalculateHealth();
  void InitialBatch();
  void LoopBatch();

  bool firstBatchSent() const { return !isFirstSpawn; }

 private:
  static engine::Sequence SpawnSchedule(engine::Ref<NPCFortress> fortress);
  static engine::Sequence SpawnBatchSteps(engine::Ref<NPCFortress> fortress, EnemyBatch batch);
  /// Copies one unit from `list` and prepares it; false when the kind has no template at all.
  bool SpawnOne(const std::vector<engine::Ref<engine::Transform>>& list, const char* kind);
  int Difficulty() const;
  static bool Gone(const engine::Ref<NPCFortress>& fortress);
  /// Units come only while the stage is played and the fortress stands.
  static bool MaySpawn(const engine::Ref<NPCFortress>& fortress, const engine::Ref<GameManager>& gm);
  static bool Paused(const engine::Ref<GameManager>& gm);
};
