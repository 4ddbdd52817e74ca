// The unit and cannon templates under data/: what the code expects of them, and a real stream
// of soldiers walking up the first road.

#include <gtest/gtest.h>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/player/Player.h"
#include "game/player/UVScroller.h"
#include "game/units/NPCBlue.h"
#include "game/units/NPCDemolitionMan.h"
#include "game/units/NPCRed.h"
#include "tests/game/support/GameFixture.h"

namespace {
// The static list keeps each loaded result until the program ends, so the returned reference stays
// good after the call. It refers to the object behind the root pointer, not to the list's own
// element, which may move as the list grows.
engine::SceneObject& Load(const std::string& path) {
  static std::vector<engine::TemplateResult> kept;
  kept.push_back(engine::Templates::Load(path));
  EXPECT_TRUE(kept.back()) << kept.back().ErrorText();
  return *kept.back().root;
}

// The slot name must match exactly, including case; a controller without states gives false.
bool HasSlot(const engine::AnimatorController& c, const std::string& slot) {
  for (const engine::AnimatorState& s : c.states)
    if (s.slot == slot) return true;
  return false;
}
}  // namespace

TEST(UnitContent, EveryUnitTemplateCarriesWhatTheUnitCodeReads) {
  struct Case {
    const char* path;
    const char* tag;
    int layer;
    // Compared by address with the component's own type, so a class derived from the expected one
    // would not pass.
    const engine::TypeInfo* kind;
    MobType mob;
  };
  const Case cases[] = {
      {"units/npc_blue.json", "Allied", engine::Layers::Allied, &NPCBlue::StaticType(), MobType::NormalGuy},
      {"units/giant_blue.json", "Allied", engine::Layers::AlliedGiant, &NPCBlue::StaticType(), MobType::NormalGiant},
      {"units/npc_red.json", "Enemy", engine::Layers::Enemies, &NPCRed::StaticType(), MobType::NormalGuy},
      {"units/giant_red.json", "Enemy", engine::Layers::EnemyGiant, &NPCRed::StaticType(), MobType::NormalGiant},
      {"units/demolition_man.json", "Enemy", engine::Layers::Enemies, &NPCDemolitionMan::StaticType(), MobType::DemolitionMan},
  };
  // The path is added to the checks as a label, since one loop serves all the templates. A failed
  // ASSERT ends the whole test, so the templates after it are not looked at.
  for (const Case& c : cases) {
    engine::SceneObject& root = Load(c.path);
    EXPECT_TRUE(root.CompareTag(c.tag)) << c.path;
    EXPECT_EQ(root.layer(), c.layer) << c.path;
    NPC* npc = root.GetComponent<NPC>();
    ASSERT_NE(npc, nullptr) << c.path;
    EXPECT_EQ(&npc->Type(), c.kind) << c.path;
    EXPECT_EQ(npc->mobType, c.mob) << c.path;
    EXPECT_NE(root.GetComponent<engine::Rigidbody>(), nullptr) << c.path;
    // Triggers are skipped because the demolition man also carries a trigger sphere, his kill
    // zone, which must not pass for a body. If there are several solid colliders the last one is
    // kept; the test only needs one to exist.
    engine::Collider* body = nullptr;
    for (const auto& component : root.components())
      if (auto* collider = dynamic_cast<engine::Collider*>(component.get()); collider && !collider->isTrigger()) body = collider;
    EXPECT_NE(body, nullptr) << c.path << ": a solid body for the feelers to find";
    EXPECT_TRUE(npc->particles.takeDamage && npc->particles.coinPop) << c.path;
    // The lower bound must be above zero so that no draw leaves a unit standing, and the bounds
    // must be in order for the range to make sense. Equal bounds are accepted.
    EXPECT_GT(npc->minMaxMovementSpeed.x, 0.0f) << c.path;
    EXPECT_LE(npc->minMaxMovementSpeed.x, npc->minMaxMovementSpeed.y) << c.path;
    EXPECT_GE(npc->victoryAnimations.size(), 2u) << c.path;
    EXPECT_GE(npc->defeatAnimations.size(), 2u) << c.path;
    // Walking clips are asked of the red units and the demolition man only; blue templates may
    // leave the list empty.
    if (c.kind != &NPCBlue::StaticType()) {
      EXPECT_GE(npc->WalkingAnimations.size(), 2u) << c.path;
    }

    // The model's animator, apart from the root that the code moves and scales.
    ASSERT_TRUE(npc->animatorTransform) << c.path;
    // The animator must sit on another object than the root, so that its clips do not compete with
    // the code for the root's transform.
    EXPECT_NE(&npc->animatorTransform->gameObject(), &root) << c.path;
    engine::Animator* animator = npc->animatorTransform->GetComponent<engine::Animator>();
    ASSERT_TRUE(animator && animator->controller) << c.path;
    const engine::AnimatorController& controller = *animator->controller;
    // The lookup gives an index, negative when the name is missing, so it is checked before it is
    // used on the parameter list.
    const int state = controller.FindParameter("State");
    ASSERT_GE(state, 0) << c.path;
    EXPECT_EQ(controller.parameters[static_cast<size_t>(state)].type, engine::AnimatorParameterType::Int);
    EXPECT_TRUE(HasSlot(controller, "Defeat") && HasSlot(controller, "Running")) << c.path;

    // A giant's scale is half its health: a health of 5 needs a scale of 2.5. Changing one of the
    // two in the data without the other breaks this check.
    if (c.mob == MobType::NormalGiant) {
      EXPECT_FLOAT_EQ(root.transform().localScale().x, 0.5f * static_cast<float>(npc->health)) << c.path;
      EXPECT_EQ(npc->health, npc->maxHealth) << c.path << ": the stored health sizes a fired giant";
    } else {
      EXPECT_FLOAT_EQ(root.transform().localScale().x, 1.0f) << c.path;
    }
  }
}

TEST(UnitContent, TheDemolitionManCarriesAnIdleKillZoneAndItsBlast) {
  engine::SceneObject& root = Load("units/demolition_man.json");
  NPCDemolitionMan& bomber = *root.GetComponent<NPCDemolitionMan>();
  engine::SphereCollider* zone = root.GetComponent<engine::SphereCollider>();
  ASSERT_NE(zone, nullptr);
  // The field must point to the very sphere on the root; a separate collider of the same shape
  // would not do.
  EXPECT_EQ(bomber.killZone.get(), zone);
  EXPECT_TRUE(zone->isTrigger());
  EXPECT_FALSE(zone->enabled()) << "not live in the frame before start-up either";
  EXPECT_GT(zone->radius(), 0.5f);
  ASSERT_TRUE(bomber.explosion);
  EXPECT_FALSE(bomber.isAllied);
}

TEST(UnitContent, TheCannonTemplateHasItsMuzzleTreadsTrailsAndRecoil) {
  engine::SceneObject& root = Load("player/cannon.json");
  Player& cannon = *root.GetComponent<Player>();
  EXPECT_FLOAT_EQ(cannon.maxDistanceFromCenter, 1.5f);
  EXPECT_FLOAT_EQ(cannon.shootForce, 1.2f);
  ASSERT_TRUE(cannon.npcSpawnLocation);
  EXPECT_GT(cannon.npcSpawnLocation->localPosition().z, 0.5f) << "at the barrel's mouth";
  ASSERT_GE(cannon.trails.size(), 1u);
  for (const auto& trail : cannon.trails) EXPECT_TRUE(trail && !trail->emitting) << "on with gameplay only";
  ASSERT_TRUE(cannon.animator && cannon.animator->controller);
  EXPECT_GE(cannon.animator->controller->FindParameter("isShooting"), 0);
  // As with the units, the animated part is apart from the root.
  EXPECT_NE(&cannon.animator->gameObject(), &root);
  ASSERT_TRUE(cannon.uvScroller && cannon.uvScroller->_renderer);
  // The scroller's own renderer is one tread and the single paired renderer is the other.
  EXPECT_EQ(cannon.uvScroller->pairedRenderers.size(), 1u) << "both treads turn";
  const engine::Material* tread = cannon.uvScroller->_renderer->sharedMaterial.get();
  ASSERT_NE(tread, nullptr);
}

// Runs the whole chain with the shipped data: menu swipe, gameplay, a held finger, soldiers fired
// and walking, and at last damage to the fortress. The time limits are upper bounds, and running
// out of one fails the test.
TEST(UnitContent, HoldingTheFingerSendsRealSoldiersUpTheRoadToTheFortress) {
  GameFixture g;
  g.BootFromData();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  GameManager& gm = g.gm();
  RoadNode& node = *g.CurrentNode();
  ASSERT_FALSE(node.forts.empty());
  NPCFortress& fort = *node.forts.front()->GetComponent<NPCFortress>();
  // Read before the first shot, so that the final wait compares against an undamaged fortress.
  const int health = fort.GetHealth();
  // The finger is not lifted again in this test, so firing goes on during the last wait too.
  g.PointerDown({540, 400});
  g.Simulate(2.0f);
  ASSERT_NE(gm.player->parentGo, nullptr);
  std::vector<NPCBlue*> fired;
  // Fired soldiers are found as children of the player's parentGo. At least two are needed to show
  // that holding keeps firing.
  gm.player->parentGo->GetComponentsInChildren(fired);
  ASSERT_GE(fired.size(), 2u);
  for (NPCBlue* unit : fired) {
    EXPECT_EQ(unit->gameObject().name(), "Normal-Guy");
    EXPECT_GT(unit->movementSpeed, 0.0f);
  }
  EXPECT_NEAR(fired.front()->transform().position().y, 0.0f, 0.05f) << "landed on the road";
  EXPECT_GT(fired.front()->transform().position().z, gm.player->transform().position().z + 1.0f) << "and walking up it";
  // One energy for each soldier fired. This is compared before the wait for the fortress, because
  // soldiers that reach it die and would drop out of the count.
  EXPECT_EQ(gm.GetPlayerEnergy(), static_cast<int>(fired.size()));
  ASSERT_TRUE(g.RunUntil([&] { return fort.GetHealth() < health; }, 15.0f)) << "soldiers reach the fortress";
}
