/*
 * Shows a gate as multiplier or killer and makes the copies of a unit that touches it. The unit
 * runs the sequence from MultiplyAllied, which makes at most one copy per frame and passes each to
 * ClonedNPCDefinitions before waiting. Unit or gate may vanish between frames, so both are held as
 * refs and tested again before each copy.
 */
#include "game/road/NPCMultipliers.h"

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameManager.h"
#include "game/player/Player.h"
#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(NPCMultipliers);

void NPCMultipliers::DeclareFields(engine::Fields<NPCMultipliers>& f) {
  f.Add("multiplyValue", &NPCMultipliers::multiplyValue);
  f.Add("textMesh", &NPCMultipliers::textMesh);
  f.Add("glass", &NPCMultipliers::glass);
  f.Add("skull", &NPCMultipliers::skull);
  f.Add("isKillerGate", &NPCMultipliers::isKillerGate);
  f.Add("spawnPointOrder", &NPCMultipliers::spawnPointOrder);
  f.Add("gateMaterials", &NPCMultipliers::gateMaterials);
  f.Add("spawnFromSamePoint", &NPCMultipliers::spawnFromSamePoint);
  f.Add("particles", &NPCMultipliers::particles);
}

std::string NPCMultipliers::Label() const { return isKillerGate ? std::string() : "X" + std::to_string(multiplyValue); }

void NPCMultipliers::Start() {
  // Looked up, never made: a gate placed where no game runs (the road editor's view, a test of
  // the gate alone) works without one, and its clones are left where they appear.
  gm = GameManager::Find(scene());
  ShowKind();
}

// Skull and text are set in both branches, so calling this again after isKillerGate changes swaps
// them. The particles are only ever switched off here.
void NPCMultipliers::ShowKind() {
  tmp = textMesh ? textMesh->GetComponent<engine::TextMesh>() : nullptr;
  if (isKillerGate) {
    if (skull) skull->SetActive(true);
    if (particles) particles->SetActive(false);
    if (textMesh) textMesh->gameObject().SetActive(false);
    Paint(gateMaterials.killerGate);
  } else {
    if (skull) skull->SetActive(false);
    if (textMesh) textMesh->gameObject().SetActive(true);
    if (tmp) tmp->text = Label();
    Paint(gateMaterials.normalGate);
  }
}

void NPCMultipliers::Paint(const engine::AssetRef<engine::Material>& material) {
  // A gate without materials keeps the pane the template gave it.
  if (!glass || !material) return;
  if (engine::MeshRenderer* pane = glass->GetComponent<engine::MeshRenderer>()) pane->SetSharedMaterial(material);
}

// The steps are a static coroutine, so its frame keeps refs to gate and unit instead of a bare
// this pointer, which could outlive the gate.
engine::Sequence NPCMultipliers::MultiplyAllied(engine::Ref<NPC> clone) { return MultiplySteps(this, clone); }

engine::Sequence NPCMultipliers::MultiplySteps(engine::Ref<NPCMultipliers> gate, engine::Ref<NPC> source) {
  if (!source || !gate) {
    co_await engine::NextFrame();
    co_return;
  }
  engine::Scene& scene = source->scene();
  // Read once, so a later change of multiplyValue does not affect copies already under way.
  const int n = gate->multiplyValue;
  const engine::Ref<engine::Transform> gateTransform = &gate->transform();
  // Makes one copy at the given point, or where the source stands now if the pointer is null.
  // Returns false if source or gate is gone, or if the new object has no NPC. The source is marked
  // along with its first copy, so a factor of 1 or less leaves it unmarked in same-point mode.
  auto makeCopy = [&](const engine::Vec3* at) -> bool {
    NPC* copy = nullptr;
    if (source && gate) {
      engine::Transform& from = source->transform();
      engine::SceneObject& made = scene.Instantiate(source->gameObject(), at ? *at : from.position(), from.rotation());
      source->myMultiplier = gateTransform;
      source->isMultiplied = true;
      copy = made.GetComponent<NPC>();
    }
    if (!copy) return false;
    gate->ClonedNPCDefinitions(*copy);
    return true;
  };

  if (gate->spawnFromSamePoint && source->mobType != MobType::NormalGiant) {
    // The source counts towards the factor: X3 makes two copies, on successive frames. A failed
    // copy logs a warning and the loop goes on.
    for (int i = 0; i < n - 1; ++i) {
      if (!makeCopy(nullptr)) engine::Log::Warning("Deleted but used.");
      co_await engine::NextFrame();
    }
    co_return;
  }
  // Giants always spread: a copy of a giant where it stands would overlap it.
  if (n < 0 || static_cast<size_t>(n) >= gate->spawnPointOrder.size()) co_return;
  // Copied by value because the loop waits between points, and a reference into the gate's list
  // would dangle if the gate were destroyed meanwhile.
  const std::vector<engine::Ref<engine::Transform>> points = gate->spawnPointOrder[static_cast<size_t>(n)].spawnPoints;
  for (const engine::Ref<engine::Transform>& point : points) {
    const engine::Vec3 at = point ? point->position() : engine::Vec3{0, 0, 0};
    if (!point || !makeCopy(&at)) engine::Log::Warning("Deleted but used.");
    co_await engine::NextFrame();
  }
}

// Clears combat state the copy may have brought from its source, and sets it walking under the
// player's parent object if there is one.
void NPCMultipliers::ClonedNPCDefinitions(NPC& npc) {
  npc.hasEnemy = false;
  // The source may already be marked when it is copied, so the flag is cleared to let a later gate
  // multiply the clone; myMultiplier names this gate as the one to ignore.
  npc.isMultiplied = false;
  npc.myMultiplier = &transform();
  npc.currentState = NPCState::walk;
  npc.target = nullptr;
  npc.isGiantUnderAttack = false;
  npc.gm = gm;
  if (gm && gm->player && gm->player->parentGo) npc.transform().SetParent(&gm->player->parentGo->transform());
  if (npc.mobType == MobType::NormalGiant) {
    npc.GiantScaleByHealth();
    npc.gameObject().SetName(gm ? gm->tagKeys.TAG_ALLY_GIANT_CLONE : "cloned-giant");
  } else {
    npc.gameObject().SetName(gm ? gm->tagKeys.TAG_ALLY_NORMAL_CLONE : "cloned-npc");
  }
  npc.animator = npc.animatorTransform ? npc.animatorTransform->GetComponent<engine::Animator>() : nullptr;
  if (!npc.rb) npc.rb = npc.GetComponent<engine::Rigidbody>();
  // Contacts can still shove the copy along but cannot tip it over.
  if (engine::Rigidbody* body = npc.rb.get()) body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
}
