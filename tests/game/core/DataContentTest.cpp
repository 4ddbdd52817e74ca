// The game's own templates under data/: they load, boot and play, and hold what the level
// designers promised.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/TemplateStore.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/road/NPCMultipliers.h"
#include "tests/game/support/GameFixture.h"

namespace {
// The reference outlives the local result, so callers rely on the loaded root being kept alive
// elsewhere. The check is an EXPECT because a fatal assertion cannot be used in a function that
// returns a value.
GameManager& GameManagerTemplate() {
  engine::TemplateResult result = engine::Templates::Load("core/game_manager.json");
  EXPECT_TRUE(result) << result.ErrorText();
  return *result.root->GetComponent<GameManager>();
}

// An unset root gives an empty list, so callers can pass an optional reference without testing it
// first.
template <class T>
std::vector<T*> Under(const engine::Ref<engine::Transform>& root) {
  std::vector<T*> found;
  if (root) root->gameObject().GetComponentsInChildren(found, true);
  return found;
}

/// Where a node's gates stand, as "name@x,z", to tell layouts apart.
std::string Layout(RoadNode& node) {
  std::string layout;
  for (NPCMultipliers* gate : Under<NPCMultipliers>(node.maze)) {
    const engine::Vec3 p = gate->transform().position();
    layout += gate->gameObject().name() + "@" + std::to_string(p.x) + "," + std::to_string(p.z) + ";";
  }
  // Childless direct children without a gate add their name alone. Moving such an object does not
  // change the layout, but adding, removing or renaming one does.
  for (engine::Transform* child : node.maze->children())
    if (!child->GetComponent<NPCMultipliers>() && child->childCount() == 0) layout += child->gameObject().name() + ";";
  return layout;
}
}  // namespace

TEST(DataContent, TheGameManagerTemplateNamesEveryKindOfRoadNode) {
  GameManager& gm = GameManagerTemplate();
  EXPECT_GT(gm.playerShared.playerNextLevelTransitionTime, 0.0f);
  EXPECT_EQ(gm.playerShared.maxStages, 3) << "the rest of the progress record keeps its defaults";
  EXPECT_EQ(gm.playerShared.playerMaxEnergy, 30);
  ASSERT_EQ(gm.tutorials.size(), 3u);
  EXPECT_GE(gm.mazes.size(), 6u);
  EXPECT_GE(gm.bosses.size(), 2u);
  // The three lists share one set of requirements, so the loop goes over pointers to them and
  // copies nothing.
  for (const auto* list : {&gm.tutorials, &gm.mazes, &gm.bosses})
    for (const engine::Ref<RoadNode>& node : *list) {
      ASSERT_TRUE(node);
      EXPECT_TRUE(node->startPosition && node->maze && node->attachmentTransform && node->ring)
          << node->gameObject().name();
    }
}

// The layer is what other code finds the road by: the ray test below masks for Water alone, and
// the background test collects its slabs by the same layer. The surface is looked up by the child
// name "Road".
TEST(DataContent, RoadSurfacesLieOnTheWaterLayer) {
  GameManager& gm = GameManagerTemplate();
  for (const auto* list : {&gm.tutorials, &gm.mazes, &gm.bosses})
    for (const engine::Ref<RoadNode>& node : *list) {
      engine::Transform* road = node->transform().Find("Road");
      ASSERT_NE(road, nullptr) << node->gameObject().name();
      EXPECT_EQ(road->gameObject().layer(), engine::Layers::Water) << node->gameObject().name();
    }
}

TEST(DataContent, TheTutorialTeachesStepByStep) {
  GameManager& gm = GameManagerTemplate();
  EXPECT_TRUE(Under<NPCMultipliers>(gm.tutorials[0]->maze).empty()) << "first a plain road";
  const auto second = Under<NPCMultipliers>(gm.tutorials[1]->maze);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]->gameObject().name(), "Gate X2");
  EXPECT_GE(Under<NPCMultipliers>(gm.tutorials[2]->maze).size(), 2u);
  // More children than gates means that at least one child is something else. With two gates the
  // maze needs three children or more.
  EXPECT_GT(gm.tutorials[2]->maze->childCount(), static_cast<int>(Under<NPCMultipliers>(gm.tutorials[2]->maze).size()))
      << "and a first obstacle";
  for (const auto& node : gm.tutorials) EXPECT_FALSE(node->fortressTransform) << "tutorial fortresses are placed by hand";
}

TEST(DataContent, OrdinaryMazesReallyDifferAndBossesBringTheirFortresses) {
  GameManager& gm = GameManagerTemplate();
  std::set<std::string> layouts;
  for (const auto& node : gm.mazes) {
    EXPECT_EQ(node->levelType, LevelType::Level);
    EXPECT_TRUE(node->fortressTransform) << node->gameObject().name();
    layouts.insert(Layout(*node));
  }
  // Equal layouts collapse into one entry of the set, so six mazes with two alike would give 5
  // against 6.
  EXPECT_EQ(layouts.size(), gm.mazes.size()) << "no two mazes share a layout";
  for (const auto& node : gm.bosses) {
    EXPECT_EQ(node->levelType, LevelType::Boss);
    std::vector<NPCFortress*> forts;
    // The search starts at the node itself, so it does not matter where below the node a boss
    // keeps its fortresses.
    node->gameObject().GetComponentsInChildren(forts);
    EXPECT_GE(forts.size(), 2u) << node->gameObject().name();
  }
}

// Unlike the flow tests, this boots from the data files, so a real node that cannot be won or slid
// past shows up here. Raising destroyForts stands in for the fighting.
TEST(DataContent, TheRealTemplatesPlayTheTutorialLevelToItsCompletion) {
  GameFixture g;
  g.BootFromData();
  GameManager& gm = g.gm();
  ASSERT_EQ(gm.gameState(), GameStates::menu);
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 4.0f));
  for (int stage = 1; stage <= 3; ++stage) {
    gm.destroyForts = true;
    ASSERT_TRUE(g.RunUntilState(GameStates::celebrate, 1.0f)) << stage;
    ASSERT_TRUE(g.RunUntilState(GameStates::victory, 8.0f)) << stage;
    // The third stage has no slide back into play. It ends in the completed level that is awaited
    // after the loop.
    if (stage < 3) {
      ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 8.0f)) << stage;
    }
  }
  ASSERT_TRUE(g.RunUntil([&] { return gm.isLevelVictory; }, 3.0f));
  EXPECT_EQ(g.prefs.GetInt("totalLevelCompleted", 0), 1);
}

TEST(DataContent, ARayDownOntoTheRoadFindsItOnTheWaterLayer) {
  GameFixture g;
  g.BootFromData();
  g.Frames(2);  // colliders made during a frame join the next physics step
  engine::PhysicsWorld& physics = g.scene.System<engine::PhysicsWorld>();
  // Two nodes are checked because the boot lays two.
  for (int i = 0; i < 2; ++i) {
    RoadNode& node = *g.gm().GetCurrentNode(i);
    // The ray starts 2.3 above the standing point and 2 ahead of it along the node. With the
    // standing point at height 0, a length of 3 reaches down to -0.7, so a surface at 0 is well
    // inside its range. The mask leaves out colliders on other layers that might stand in between.
    const engine::Vec3 above = node.startPosition->transform().position() + engine::Vec3{0, 2.3f, 0} + 2.0f * node.transform().forward();
    auto hit = physics.Raycast(above, {0, -1, 0}, 3.0f, engine::LayerMask::Of({engine::Layers::Water}));
    ASSERT_TRUE(hit) << node.gameObject().name();
    EXPECT_EQ(hit->gameObject->name(), "Road");
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f) << "the road's top is the ground the units walk on";
  }
}
