#include "game/units/NPCDemolitionMan.h"

#include "game/core/GameManager.h"

HW_REGISTER_COMPONENT(NPCDemolitionMan);

namespace {
constexpr float kBlastWindow = 0.05f;  // seconds the kill zone is live
}

void NPCDemolitionMan::DeclareFields(engine::Fields<NPCDemolitionMan>& f) {
  f.Add("isAllied", &NPCDemolitionMan::isAllied);
  f.Add("killZone", &NPCDemolitionMan::killZone);
  f.Add("explosion", &NPCDemolitionMan::explosion);
}

void NPCDemolitionMan::Start() {
  NPC::Start();
  if (engine::SphereCollider* zone = Sphere()) zone->SetEnabled(false);
  PickRunClip();
}

void NPCDemolitionMan::Update() {
  Lookahead();
  UpdateState();
  if (!gm) return;
  switch (gm->gameState()) {
    case GameStates::victory:
      if (isAllied) EmotionVictory();
      else EmotionDefeat();
      break;
    case GameStates::defeat:
      if (isAllied) EmotionDefeat();
      else EmotionVictory();
      break;
    case GameStates::gameplay:
      if (currentState == NPCState::walk) Move(target.get());
      break;
    default: break;
  }
}

// The zone's first physics step reports an entry, the later ones stays: a unit standing there
// when the zone goes live counts as much as one that walks in.
void NPCDemolitionMan::OnTriggerEnter(engine::Collider& other) { Blast(other); }
void NPCDemolitionMan::OnTriggerStay(engine::Collider& other) { Blast(other); }

void NPCDemolitionMan::Blast(engine::Collider& other) {
  // The body's own solid collider hears triggers it walks through (belts, the game-over zone);
  // only the live sphere kills.
  const engine::SphereCollider* zone = Sphere();
  if (isAllied || !zone || !zone->isActiveAndEnabled()) return;
  if (!other.CompareTag(Keys().TAG_ALLY)) return;
  if (NPC* victim = other.gameObject().GetComponentInParent<NPC>()) victim->OnDeath();
}

engine::Sequence NPCDemolitionMan::Bombed() { return BombedSteps(this); }

engine::Sequence NPCDemolitionMan::BombedSteps(engine::Ref<NPCDemolitionMan> self) {
  if (engine::SphereCollider* zone = self ? self->Sphere() : nullptr) zone->SetEnabled(true);
  co_await engine::WaitForSeconds(kBlastWindow);
  if (self) self->OnDeath();
}

void NPCDemolitionMan::Demolish() { StartSequence(Bombed()); }
