/*
 * Builds a small game for the unit tests out of hand-made prototypes in place of the shipped
 * templates. The constructor loads clips and the animator controller, assembles soldiers, giants,
 * a bomber, a fortress and a gate, and only then boots the game and enters gameplay. The Place
 * methods copy a prototype into the scene and set what a test needs before the next frame. The
 * counters at the end read results back from the scene and the game manager.
 */
#include "tests/game/units/UnitFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/road/NPCMultipliers.h"
#include "game/units/NPCBlue.h"
#include "game/units/NPCDemolitionMan.h"
#include "game/units/NPCRed.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
// A failed load is reported as a test failure with its error text; the returned reference then
// holds no clip but still names the path.
engine::AssetRef<engine::AnimationClip> Clip(const std::string& name) {
  const std::string path = "anim/units/" + name + ".clip.json";
  std::string error;
  std::shared_ptr<engine::AnimationClip> clip = engine::AnimationClip::LoadFile(path, error);
  EXPECT_TRUE(clip) << error;
  return {clip, path};
}

// Effects stay silent until something plays them, and they run once for half a second.
engine::ParticleSystem& Effect(Prototypes& protos, const std::string& name) {
  engine::ParticleSystem& effect = protos.Root(name).AddComponent<engine::ParticleSystem>();
  effect.playOnAwake = false;
  effect.looping = false;
  effect.duration = 0.5f;
  return effect;
}
}  // namespace

UnitFixture::UnitFixture() {
  std::string error;
  controller = engine::AnimatorController::LoadFile("anim/units/unit.controller.json", error);
  EXPECT_TRUE(controller) << error;
  victoryClips = {Clip("cheer"), Clip("dance"), Clip("jump"), Clip("spin")};
  defeatClips = {Clip("slump"), Clip("fall_over")};
  runClips = {Clip("shamble"), Clip("lurch"), Clip("walk")};

  Prototypes& protos = content.protos;
  engine::ParticleSystem& hit = Effect(protos, "TakeDamage");
  engine::ParticleSystem& coins = Effect(protos, "CoinPop");
  // The coin effect differs from the others: it plays as soon as a copy of it awakes, with no call
  // to start it.
  coins.playOnAwake = true;
  engine::ParticleSystem& blast = Effect(protos, "Explosion");

  auto unit = [&](const char* name, const char* tag, int layer, const engine::TypeInfo& kind, MobType mob, float scale) {
    SceneObject& root = protos.Root(name);
    root.SetTag(tag);
    root.SetLayer(layer);
    root.transform().SetLocalScale({scale, scale, scale});
    // Without gravity and with rotation frozen, physics neither drops nor turns a unit, so its
    // movement in a test comes from the unit code.
    engine::Rigidbody& body = root.AddComponent<engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    // The component is made from its type at run time and comes back as a base pointer. The cast
    // holds only while each kind passed in derives from NPC.
    NPC& npc = *static_cast<NPC*>(root.AddComponent(kind));
    npc.mobType = mob;
    // Units stand still by default, which keeps distances to fortresses and gates exact. A test
    // that wants movement sets a range before the first frame or a speed after it.
    npc.minMaxMovementSpeed = {0, 0};
    npc.particles.takeDamage = &hit;
    npc.particles.coinPop = &coins;
    npc.victoryAnimations = victoryClips;
    npc.defeatAnimations = defeatClips;
    // Matches the scale of 2.5 passed for giants, by the same rule as the shipped templates: half
    // of 5.
    if (mob == MobType::NormalGiant) npc.health = 5;
    // The animated model is a child, so the unit code can move and scale the root without the
    // animator interfering.
    SceneObject& model = protos.Child(root, "Model");
    engine::Animator& animator = model.AddComponent<engine::Animator>();
    animator.controller = {controller, "anim/units/unit.controller.json"};
    npc.animatorTransform = &model.transform();
    return &root;
  };
  auto capsule = [](SceneObject& o, float radius) {
    engine::CapsuleCollider& c = o.AddComponent<engine::CapsuleCollider>();
    c.SetRadius(radius);
    c.SetHeight(0.7f);
    // Half the height, so the shape stands on the pivot and reaches from 0 to 0.7. The box below
    // does the same.
    c.SetCenter({0, 0.35f, 0});
  };
  auto box = [](SceneObject& o) {
    engine::BoxCollider& c = o.AddComponent<engine::BoxCollider>();
    c.SetSize({0.3f, 0.7f, 0.3f});
    c.SetCenter({0, 0.35f, 0});
  };

  allySoldier = unit("Ally", "Allied", engine::Layers::Allied, NPCBlue::StaticType(), MobType::NormalGuy, 1.0f);
  capsule(*allySoldier, 0.15f);
  allyGiant = unit("Ally Giant", "Allied", engine::Layers::AlliedGiant, NPCBlue::StaticType(), MobType::NormalGiant, 2.5f);
  capsule(*allyGiant, 0.15f);
  enemySoldier = unit("Zombie", "Enemy", engine::Layers::Enemies, NPCRed::StaticType(), MobType::NormalGuy, 1.0f);
  box(*enemySoldier);
  enemySoldier->GetComponent<NPC>()->WalkingAnimations = runClips;
  // Slim, so that only the forward feeler of a soldier in front of it reaches it.
  enemyGiant = unit("Zombie Giant", "Enemy", engine::Layers::EnemyGiant, NPCRed::StaticType(), MobType::NormalGiant, 2.5f);
  capsule(*enemyGiant, 0.06f);
  bomber = unit("Bomber", "Enemy", engine::Layers::Enemies, NPCDemolitionMan::StaticType(), MobType::DemolitionMan, 1.0f);
  box(*bomber);
  // A second collider beside the solid box: as a trigger it is not struck by rays, so feelers find
  // only the body.
  engine::SphereCollider& zone = bomber->AddComponent<engine::SphereCollider>();
  zone.SetIsTrigger(true);
  zone.SetRadius(1.0f);
  zone.SetCenter({0, 0.35f, 0});
  NPCDemolitionMan& demolition = *bomber->GetComponent<NPCDemolitionMan>();
  demolition.killZone = &zone;
  demolition.explosion = &blast;
  demolition.WalkingAnimations = runClips;

  fortressModel = &protos.Root("Test Fortress");
  fortressModel->SetTag("Fortress");
  fortressModel->SetLayer(engine::Layers::Enemies);
  // A one-unit cube standing on the ground. Its front is 0.5 from the pivot, and the distances in
  // the fortress tests are worked out from that.
  engine::BoxCollider& walls = fortressModel->AddComponent<engine::BoxCollider>();
  walls.SetSize({1, 1, 1});
  walls.SetCenter({0, 0.5f, 0});
  fortressModel->AddComponent<NPCFortress>();

  gateModel = &protos.Root("Test Gate");
  gateModel->SetTag("Multipliers");
  gateModel->SetLayer(engine::Layers::Enemies);
  engine::BoxCollider& pane = gateModel->AddComponent<engine::BoxCollider>();
  // Wide enough for all the feelers of a unit in front of it, and thin: a gate placed at z = 0.3
  // fills 0.25 to 0.35.
  pane.SetSize({3, 2, 0.1f});
  pane.SetCenter({0, 1, 0});
  gateModel->AddComponent<NPCMultipliers>();

  content.AddCoinPool();  // coins fly and land, as in the game
  // Comes after the prototypes and the coin pool, so that the game finds them when it starts. The
  // game manager is used only from this point on.
  Boot();
  gm().SetGameState(GameStates::gameplay);
}

UnitFixture::~UnitFixture() = default;

// Fills in the links and the walking state by hand, so the unit is ready before its first frame.
// The returned reference is good only while the unit lives; tests in which it dies keep a Ref.
NPC& UnitFixture::Place(SceneObject* prototype, Vec3 position, float yaw) {
  SceneObject& copy = scene.Instantiate(*prototype, position, engine::EulerToQuat({0, yaw, 0}));
  NPC& npc = *copy.GetComponent<NPC>();
  npc.gm = &gm();
  npc.currentState = NPCState::walk;
  npc.animator = npc.animatorTransform->GetComponent<engine::Animator>();
  npc.rb = copy.GetComponent<engine::Rigidbody>();
  return npc;
}

NPCFortress& UnitFixture::PlaceFortress(Vec3 position, bool listed) {
  // Turned by 180 degrees to face units coming up the road. The box is symmetrical, so its near
  // face stays 0.5 before the pivot.
  SceneObject& copy = scene.Instantiate(*fortressModel, position, engine::EulerToQuat({0, 180, 0}));
  if (listed) {
    std::vector<engine::Ref<engine::Transform>>& forts = CurrentNode()->forts;
    // Goes in at the front, so the latest fortress is the first in the list. An unlisted one
    // stands in the world but is unknown to the current node.
    forts.insert(forts.begin(), &copy.transform());
  }
  return *copy.GetComponent<NPCFortress>();
}

NPCMultipliers& UnitFixture::PlaceGate(Vec3 position, bool killer) {
  SceneObject& copy = scene.Instantiate(*gateModel, position, engine::kIdentityRotation);
  NPCMultipliers& gate = *copy.GetComponent<NPCMultipliers>();
  gate.isKillerGate = killer;
  return gate;
}

int UnitFixture::Count(const std::string& name) const {
  std::vector<SceneObject*> found;
  scene.FindAllByName(name, found, true);
  int alive = 0;
  // Objects already marked as destroyed can still be found by name, so they are left out; each
  // living one adds 1.
  for (SceneObject* o : found) alive += !o->isDestroyed();
  return alive;
}

// Coins are counted at the spawner and the balance at the shared player data, so a test can tell
// the flight of a coin from the payment.
int UnitFixture::CoinsFlown() const { return gm().uiManager->uiElemetns.coinSpawner->numberOfCollectedCoins; }
int UnitFixture::Balance() const { return gm().playerShared.currencyBalance; }
int UnitFixture::Kills() const { return economy().GetPlayerKillCount(); }
