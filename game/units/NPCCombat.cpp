// The rules of a fight between units, their deaths, giants' health and the end-of-stage emotions.
// Only allied units trigger fights (their feelers); what the struck enemy is decides the outcome.

#include "engine/render/ParticleSystem.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/units/EffectPools.h"
#include "game/units/NPC.h"
#include "game/units/NPCDemolitionMan.h"

namespace {
constexpr float kEnemyGiantHitDelay = 0.05f;  // an enemy giant loses its point this long after the touch
constexpr float kAllyGiantLock = 0.1f;        // an allied giant loses at most one point per this much contact

void FreezeInPlace(NPC& unit) {
  unit.currentState = NPCState::attack;
  unit.hasEnemy = true;
  if (engine::Rigidbody* body = unit.rb.get()) body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
}
}  // namespace

void NPC::TakeHit(NPC* nme) {
  if (!nme) return;
  switch (nme->mobType) {
    case MobType::NormalGiant:
      StartSequence(AttackNormalGiant(nme));
      break;
    case MobType::NormalGuy:
      // A soldier already engaged by someone else this frame is theirs: no fight, no pay.
      if (nme->hasEnemy) return;
      FreezeInPlace(*nme);
      if (mobType != MobType::NormalGiant) currentState = NPCState::attack;
      Death(nme);
      // Soldiers trade one for one; a giant walks on.
      if (mobType != MobType::NormalGiant) OnDeath();
      break;
    case MobType::DemolitionMan: {
      FreezeInPlace(*nme);
      currentState = NPCState::attack;
      if (auto* bomber = dynamic_cast<NPCDemolitionMan*>(nme)) {
        bomber->SpawnEffect(bomber->explosion, bomber->transform(), true, 2.0f);
        bomber->StartSequence(bomber->Bombed());
      }
      // Whoever touches a demolition man goes with it, giants too.
      OnDeath();
      break;
    }
  }
  // One coin and one lifetime kill per touch, also for a giant that survives it.
  if (gm && gm->economy) {
    Economy& economy = *gm->economy;
    economy.AddMoney(transform().position(), 1);
    economy.SaveCurrencyBalance();
    economy.AddPlayerKillCount();
  }
}

void NPC::Death(NPC* enemy) {
  if (!enemy) return;
  if (CompareTag(Keys().TAG_ALLY)) {
    // The coin burst plays by itself when it is made.
    if (enemy->particles.coinPop) SpawnEffect(enemy->particles.coinPop, enemy->transform(), false);
  } else if (particles.takeDamage) {
    SpawnEffect(particles.takeDamage, transform(), true);
  }
  enemy->OnDeath();
}

void NPC::OnDeath() { scene().Destroy(gameObject()); }

void NPC::SpawnEffect(const engine::Ref<engine::ParticleSystem>& model, const engine::Transform& at, bool play,
                      float lifetimes) {
  const engine::ParticleSystem* effect = model.get();
  if (!effect) return;
  EffectPools::Of(scene()).Show(*effect, at.position(), at.rotation(), play, lifetimes);
}

// ---- giants --------------------------------------------------------------------------------------

void NPC::GiantScaleByHealth() {
  const float s = 0.5f * static_cast<float>(health);
  transform().SetLocalScale({s, s, s});
}

engine::Sequence NPC::AttackNormalGiant(engine::Ref<NPC> nme) { return AttackNormalGiantSteps(this, nme); }

engine::Sequence NPC::AttackNormalGiantSteps(engine::Ref<NPC> attacker, engine::Ref<NPC> nme) {
  // A touch that finds the lock already set deals nothing and only lifts it.
  if (nme && !nme->isGiantUnderAttack) {
    nme->isGiantUnderAttack = true;
    co_await engine::WaitForSeconds(kEnemyGiantHitDelay);
    if (NPC* giant = nme.get()) {
      if (giant->health > 1) {
        giant->health -= 1;
        giant->GiantScaleByHealth();
      } else {
        giant->OnDeath();
      }
    }
    if (NPC* self = attacker.get()) {
      if (self->particles.takeDamage) self->SpawnEffect(self->particles.takeDamage, self->transform(), true);
      // A soldier spends itself on one point of giant damage.
      if (self->mobType == MobType::NormalGuy) self->OnDeath();
    }
  }
  if (nme) nme->isGiantUnderAttack = false;
  co_await engine::NextFrame();
}

engine::Sequence NPC::ReduceAllyGiantHealth(engine::Ref<NPC> allyGiant) { return ReduceAllyGiantHealthSteps(allyGiant); }

engine::Sequence NPC::ReduceAllyGiantHealthSteps(engine::Ref<NPC> allyGiant) {
  if (NPC* giant = allyGiant.get(); giant && !giant->isGiantUnderAttack) {
    giant->isGiantUnderAttack = true;
    if (giant->health > 1) {
      giant->health -= 1;
      giant->GiantScaleByHealth();
    } else {
      giant->OnDeath();
    }
  }
  co_await engine::WaitForSeconds(kAllyGiantLock);
  if (allyGiant) allyGiant->isGiantUnderAttack = false;
  co_await engine::NextFrame();
}

engine::Sequence NPC::AttackDelay(engine::Ref<NPC> enemy) { return AttackDelaySteps(this, enemy); }

engine::Sequence NPC::AttackDelaySteps(engine::Ref<NPC> attacker, engine::Ref<NPC> enemy) {
  co_await engine::WaitForSeconds(0.1f);
  if (attacker && enemy) attacker->Death(enemy.get());
}

// ---- emotions ------------------------------------------------------------------------------------

void NPC::EmotionDefeat() {
  currentState = NPCState::emotion;
  // Without its override (not started yet) the unit picks when it has one.
  if (defeatAnimationPicked || defeatAnimations.empty() || !animatorOverrideController) return;
  const int pick = random().Range(0, static_cast<int>(defeatAnimations.size()));
  animatorOverrideController->Set("Defeat", defeatAnimations[static_cast<size_t>(pick)]);
  defeatAnimationPicked = true;
}

void NPC::EmotionVictory() {
  currentState = NPCState::emotion;
  // Victory clips go into the same slot: the emotion state plays whatever "Defeat" holds.
  if (victoryAnimationPicked || victoryAnimations.empty() || !animatorOverrideController) return;
  const int pick = random().Range(0, static_cast<int>(victoryAnimations.size()));
  animatorOverrideController->Set("Defeat", victoryAnimations[static_cast<size_t>(pick)]);
  victoryAnimationPicked = true;
}
