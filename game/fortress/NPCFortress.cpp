/*
 * Runs an enemy fortress from setup to its last batch. Start fixes the health and creates the hub
 * for its units; TakeDamage lowers that health and Update copies it to the text. SpawnEnemies
 * returns the schedule, which sizes the batches, waits, and starts SpawnNPCsByBatch on the
 * fortress; a batch copies templates through SpawnOne and SetNPCDefaults. Both recheck the game
 * state after waits, because the fortress or the stage can end meanwhile. Start must run before
 * the sizes are computed, since Difficulty reads the manager it stores.
 */
#include "game/fortress/NPCFortress.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/ShakeTransforms.h"
#include "game/level/StartNode.h"
#include "game/units/NPC.h"
#include "game/units/NPCDemolitionMan.h"

HW_REGISTER_COMPONENT(NPCFortress);

void NPCFortress::DeclareFields(engine::Fields<NPCFortress>& f) {
  f.Add("bossHitPoint", &NPCFortress::bossHitPoint);
  f.Add("normalHitPoint", &NPCFortress::normalHitPoint);
  f.Add("initSpawnTime", &NPCFortress::initSpawnTime);
  f.Add("loopSpawnTime", &NPCFortress::loopSpawnTime);
  f.Add("initBatchMultiplier", &NPCFortress::initBatchMultiplier);
  f.Add("loopBatchMultiplier", &NPCFortress::loopBatchMultiplier);
  f.Add("spawnerDefinitions", &NPCFortress::spawnerDefinitions);
  f.Add("firstEnemyBatch", &NPCFortress::firstEnemyBatch);
  f.Add("enemyBatch", &NPCFortress::enemyBatch);
  f.Add("healthText", &NPCFortress::healthText);
  f.Add("damageParticle", &NPCFortress::damageParticle);
  f.Add("explodeParticle", &NPCFortress::explodeParticle);
  f.Add("canSpawn", &NPCFortress::canSpawn);
  f.Add("isWall", &NPCFortress::isWall);
  f.Add("parentGo", &NPCFortress::parentGo);
  f.Add("isDualFort", &NPCFortress::isDualFort);
  f.Add("unitScore", &NPCFortress::unitScore);
  f.Add("fortTypes", &NPCFortress::fortTypes);
}

namespace {
// Integer division truncating toward zero, where a zero divisor gives nothing.
int Div(int a, int b) { return b == 0 ? 0 : a / b; }

const char* kNotAccessible = "NPC is removed or is not Accessible!";
}  // namespace

void NPCFortress::Start() {
  gm = GameManager::Instance(scene());
  // The debug override is taken as it stands; otherwise the base health is multiplied, so a base
  // of 20 gives 60 with the default normal factor and 80 on a boss level.
  if (gm->startNode && gm->startNode->isDebugPlayer) {
    health = gm->startNode->fortHealthOverride;
  } else {
    const bool boss = gm->economy && gm->economy->IsBossLevel();
    health = CalculateHealth() * (boss ? bossHitPoint : normalHitPoint);
  }
  parentGo = &scene().CreateObject(gm->tagKeys.TAG_ENEMYHUB);
  shaker = GetComponent<ShakeTransforms>();
  if (!shaker) shaker = &gameObject().AddComponent<ShakeTransforms>();
}

// Polling each frame means TakeDamage and SetHealth need not refresh the text themselves.
void NPCFortress::Update() { UpdateHealth(); }

void NPCFortress::UpdateHealth() {
  if (engine::TextMesh* text = healthText.get()) text->text = std::to_string(health);
}

// Without a manager or economy the difficulty is 0, which leads to a base health of 1 and zero
// budgets.
int NPCFortress::Difficulty() const { return gm && gm->economy ? gm->economy->MultiplierCalculation() : 0; }

// The inner division truncates first, so health rises by 10 for every 20 points of difficulty: 45
// / 20 is 2, giving 20. A difficulty from 0 to 19 would give 0 and is raised to 1, so the fortress
// does not start at zero health.
int NPCFortress::CalculateHealth() {
  const int h = 10 * (Difficulty() / 20);
  return h == 0 ? 1 : h;
}

void NPCFortress::TakeDamage(int amount) {
  health -= amount;
  if (health == 0)
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.explosion, 1.0f);
  if (health < 0) health = 0;
  if (shaker) StartSequence(shaker->Shake());
  if (damageParticle) damageParticle->Play();
  if (gm && gm->economy) {
    gm->economy->AddMoney(transform().position(), 1);
    gm->economy->SaveCurrencyBalance();
  }
}

// ---- batch sizes ----------------------------------------------------------------------------

void NPCFortress::SpawnBatchTime() {
  spawnerDefinitions.firstSpawnDelay = static_cast<float>(initSpawnTime);
  spawnerDefinitions.loopDelay = loopSpawnTime;
}

// Each kind is priced against the whole budget, not what the others leave. Difficulty 40 with the
// default divisor 2 gives 20: soldiers 20, giants 10 capped to 2, demolition 5 capped to 1. One of
// a pair then sends 10, 1 and 0, and if it is also a castle, 5, 0 and 0.
void NPCFortress::InitialBatch() {
  const int budget = Div(Difficulty(), initBatchMultiplier);
  int soldiers = std::min(Div(budget, unitScore.normalSoldier), 35);
  int giants = std::min(Div(budget, unitScore.giantPoint), 2);
  int demolition = std::min(Div(budget, unitScore.demolitionPoint), 1);
  if (isDualFort) {
    soldiers /= 2;
    giants /= 2;
    demolition /= 2;
  }
  switch (fortTypes) {
    case FortTypes::normal: break;
    case FortTypes::castle: soldiers /= 2, giants = 0, demolition = 0; break;
    case FortTypes::gate: soldiers /= 3, giants = 0, demolition = 0; break;
    case FortTypes::wall: soldiers = 0, giants = 0, demolition = 0; break;
  }
  // Just the three counts are written; the offsets, fastSpawn and spawnDelay of the batch keep
  // their set values.
  firstEnemyBatch.totalSoldiers = soldiers;
  firstEnemyBatch.totalGiants = giants;
  firstEnemyBatch.totalDemolition = demolition;
}

// With the default divisor 1, difficulty 40 gives 40 soldiers, 20 giants capped to 3 and 10
// demolition men capped to 2; a normal fortress in a pair sends 40, 1 and 1.
void NPCFortress::LoopBatch() {
  const int budget = Div(Difficulty(), loopBatchMultiplier);
  int soldiers = std::min(Div(budget, unitScore.normalSoldier), 60);
  int giants = std::min(Div(budget, unitScore.giantPoint), 3);
  int demolition = std::min(Div(budget, unitScore.demolitionPoint), 2);
  // Only giants and demolition men: a pair of fortresses still sends full soldier batches later.
  if (isDualFort) {
    giants /= 2;
    demolition /= 2;
  }
  // Runs after the halving, so a castle sends exactly one giant and one demolition man even in a
  // pair or at zero budget.
  switch (fortTypes) {
    case FortTypes::normal: break;
    case FortTypes::castle: giants = 1, demolition = 1; break;
    case FortTypes::gate: soldiers /= 2, giants = 0, demolition = 0; break;
    case FortTypes::wall: soldiers = 0, giants = 0, demolition = 0; break;
  }
  enemyBatch.totalSoldiers = soldiers;
  enemyBatch.totalGiants = giants;
  enemyBatch.totalDemolition = demolition;
}

// ---- the schedule -----------------------------------------------------------------------------

bool NPCFortress::Gone(const engine::Ref<NPCFortress>& fortress) {
  return !fortress || fortress->gameObject().isDestroyed();
}

bool NPCFortress::MaySpawn(const engine::Ref<NPCFortress>& fortress, const engine::Ref<GameManager>& gm) {
  return !Gone(fortress) && gm && gm->gameState() == GameStates::gameplay;
}

// A missing manager counts as not paused, so a wait on this ends and the MaySpawn check after it
// stops the spawning.
bool NPCFortress::Paused(const engine::Ref<GameManager>& gm) { return gm && gm->gameState() == GameStates::pause; }

engine::Sequence NPCFortress::SpawnEnemies() { return SpawnSchedule(this); }

// A static coroutine holding a reference rather than this, so it can test after a wait whether the
// fortress is still there. With the default times the batches start at about 3, 9 and 15 seconds;
// they may overlap, as 60 soldiers 0.3 seconds apart take 18.
engine::Sequence NPCFortress::SpawnSchedule(engine::Ref<NPCFortress> fortress) {
  if (!fortress) co_return;
  engine::Ref<GameManager> gm = fortress->gm ? fortress->gm : engine::Ref<GameManager>(GameManager::Instance(fortress->scene()));
  StartNode* builder = gm && gm->startNode ? gm->startNode.get() : nullptr;
  const bool debug = builder && builder->isDebugPlayer;
  const bool tutorial = gm && gm->economy && gm->economy->NeedsToCheckIsTutorial(true);
  // The tutorial and debug play keep the template's delays and sizes.
  if (!debug && !tutorial) {
    fortress->SpawnBatchTime();
    fortress->InitialBatch();
    fortress->LoopBatch();
  }
  if (debug && builder->ignoreFortSpawn) co_return;
  // Checked again after every wait: a stage that was lost, won or left meanwhile ends the
  // schedule and the batch under way, and a paused one holds it.
  const auto stillOn = [fortress, gm]() -> bool {
    if (MaySpawn(fortress, gm)) return true;
    if (fortress) {
      // Stops the batches, which run on the fortress; the schedule itself ends through the
      // co_return that follows a false result.
      fortress->StopAllSequences();
      fortress->canSpawn = false;
    }
    return false;
  };
  const auto paused = [gm] { return Paused(gm); };
  if (!stillOn()) co_return;
  if (fortress->isFirstSpawn) {
    co_await engine::WaitForSeconds(fortress->spawnerDefinitions.firstSpawnDelay);
    // The pause is waited out first because stillOn treats anything but gameplay, a pause
    // included, as the end of the schedule.
    if (Paused(gm)) co_await engine::WaitWhile(paused);
    if (!stillOn()) co_return;
    fortress->StartSequence(fortress->SpawnNPCsByBatch(fortress->firstEnemyBatch));
    // A schedule started again skips the first batch and goes straight to the two later ones.
    fortress->isFirstSpawn = false;
  }
  for (int later = 0; later < 2; ++later) {
    co_await engine::WaitForSeconds(static_cast<float>(fortress->spawnerDefinitions.loopDelay));
    if (Paused(gm)) co_await engine::WaitWhile(paused);
    if (!stillOn()) co_return;
    fortress->StartSequence(fortress->SpawnNPCsByBatch(fortress->enemyBatch));
  }
  // canSpawn falls one frame after the last batch is started, not when its units are all out.
  co_await engine::NextFrame();
  if (fortress) fortress->canSpawn = false;
}

engine::Sequence NPCFortress::SpawnNPCsByBatch(EnemyBatch batch) { return SpawnBatchSteps(this, batch); }

engine::Sequence NPCFortress::SpawnBatchSteps(engine::Ref<NPCFortress> fortress, EnemyBatch batch) {
  if (!fortress) co_return;
  if (StartNode* builder = fortress->gm ? fortress->gm->startNode.get() : nullptr;
      builder && builder->isDebugPlayer && builder->summonCustomUnits)
    batch = builder->customEnemies;
  struct Kind {
    int count;
    const std::vector<engine::Ref<engine::Transform>>* list;
    const char* name;
  };
  // The list pointers lead into the fortress, so they are followed only after MaySpawn has
  // confirmed it still exists.
  const Kind kinds[] = {{batch.totalGiants, &fortress->spawnerDefinitions.giantTransforms, "giantTransforms"},
                        {batch.totalDemolition, &fortress->spawnerDefinitions.demolitionTransforms, "demolitionTransforms"},
                        {batch.totalSoldiers, &fortress->spawnerDefinitions.soldierTransforms, "soldierTransforms"}};
  const engine::Ref<GameManager> gm = fortress->gm;
  for (const Kind& kind : kinds) {
    for (int i = 0; i < kind.count; ++i) {
      if (Paused(gm)) co_await engine::WaitWhile([gm] { return Paused(gm); });
      if (!MaySpawn(fortress, gm)) co_return;
      // An empty list ends just this kind; the outer loop goes on with the next one.
      if (!fortress->SpawnOne(*kind.list, kind.name)) break;
      if (batch.fastSpawn) co_await engine::NextFrame();
      else co_await engine::WaitForSeconds(batch.spawnDelay);
    }
  }
}

int NPCFortress::GetRandomIndex(const std::vector<engine::Ref<engine::Transform>>& list) {
  return random().Range(0, static_cast<int>(list.size()));
}

bool NPCFortress::SpawnOne(const std::vector<engine::Ref<engine::Transform>>& list, const char* kind) {
  if (list.empty()) {
    engine::Log::Error(name() + ": spawnerDefinitions." + kind + " is empty; that kind is not sent");
    return false;
  }
  const engine::Transform* model = list[static_cast<size_t>(GetRandomIndex(list))].get();
  NPC* npc = nullptr;
  if (model) npc = scene().Instantiate(model->gameObject()).GetComponent<NPC>();
  // Reached for an empty list entry as well as for a copy without an NPC component.
  if (!npc) {
    engine::Log::Info(kNotAccessible);
    return true;  // the batch goes on with its next unit
  }
  SetNPCDefaults(*npc);
  return true;
}

void NPCFortress::SetNPCDefaults(NPC& npc) {
  const engine::Transform* at = spawnerDefinitions.spawnLocation.get();
  if (!at || npc.gameObject().isDestroyed()) {
    engine::Log::Info(kNotAccessible);
    return;
  }
  // The later batches' offsets place every unit, the first batch's too.
  const float low = enemyBatch.spawnerMinOffset, high = enemyBatch.spawnerMaxOffset;
  engine::Vec3 p = at->position();
  p.x += random().Range(low, high);
  if (npc.mobType == MobType::NormalGiant) p.z += random().Range(low, high);
  npc.transform().SetPositionAndRotation(p, at->rotation());
  // Moved first, then switched on, so a copy still inactive does not become active at its
  // template's place.
  npc.gameObject().SetActive(true);
  if (npc.mobType == MobType::NormalGiant) {
    npc.health = npc.maxHealth;
    npc.GiantScaleByHealth();
  } else if (npc.mobType == MobType::DemolitionMan) {
    if (NPCDemolitionMan* bomber = npc.GetComponent<NPCDemolitionMan>()) bomber->isAllied = false;
  }
  npc.animator = npc.animatorTransform ? npc.animatorTransform->GetComponent<engine::Animator>() : nullptr;
  if (!npc.rb) npc.rb = npc.GetComponent<engine::Rigidbody>();
  if (engine::Rigidbody* body = npc.rb.get()) body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
  // The copy may carry combat state from its template, so target, enemy and multiplier are cleared
  // and it starts out walking.
  npc.myMultiplier = nullptr;
  npc.hasEnemy = false;
  npc.isMultiplied = false;
  npc.target = nullptr;
  npc.currentState = NPCState::walk;
  npc.isGiantUnderAttack = false;
  npc.gm = gm;
  if (parentGo) npc.transform().SetParent(&parentGo->transform());
  npc.gameObject().SetName("enemy-npc");
}
