/*
 * Checks what a road node sets up when it starts and what it takes away when its maze is removed.
 * Most tests prepare a template node, boot the game and then place a copy, whose start picks the
 * decorations and gathers the fortresses. Templates and builder settings are changed before Boot,
 * and the results are read from the placed copy. The number of completed levels decides whether
 * the tutorial rules apply. The removal tests start the node's sequence on the game manager and
 * count frames, because its steps are tied to frames and not to seconds.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "tests/game/support/GameFixture.h"

namespace {
/// A road node placed by hand in a booted game, after `levels` completed levels.
struct NodeFixture : GameFixture {
  // One completed level puts the game past the tutorial, while passing 0 keeps it there. The count
  // is set in the constructor so that it is in place before Boot.
  explicit NodeFixture(int levels = 1, uint64_t seed = 7) : GameFixture(3, 2, 0.02f, seed) { SetLevelsCompleted(levels); }
  RoadNode& Place(RoadNode& templateNode) {
    RoadNode& node = *scene.Instantiate(templateNode.gameObject(), {30, 0, 0}, engine::kIdentityRotation).GetComponent<RoadNode>();
    Frames(1);  // its start
    return node;
  }
  /// A node template with one variation group of `count` decorations, each active as given.
  RoadNode& WithVariations(std::initializer_list<bool> active) {
    RoadNode& node = content.MakeNode("Varied", LevelType::Level, 0, false);
    int i = 0;
    for (bool on : active) {
      engine::SceneObject& deco = content.protos.Child(node.gameObject(), "Tree " + std::to_string(i++));
      deco.SetActive(on);
      // The entry refers to the template's own decoration. The checks read the list of the placed
      // copy instead.
      node.Variations1.emplace_back(&deco.transform());
    }
    return node;
  }
  static int ActiveCount(const RoadNode& node) {
    int n = 0;
    // Counts each entry's own active flag, so the state of its parents does not matter.
    for (auto& v : node.Variations1) n += v->gameObject().activeSelf();
    return n;
  }
};
}  // namespace

TEST(RoadNode, EachVariationGroupShowsOneOfItsEntries) {
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    NodeFixture g(1, seed);
    // Two entries start active and one hidden, so the node has to hide at least one to end with a
    // single active entry, whichever it picks.
    RoadNode& templateNode = g.WithVariations({true, true, false});
    g.Boot();
    EXPECT_EQ(NodeFixture::ActiveCount(g.Place(templateNode)), 1) << "seed " << seed;
  }
  NodeFixture single;
  RoadNode& lone = single.WithVariations({false});
  single.Boot();
  EXPECT_EQ(NodeFixture::ActiveCount(single.Place(lone)), 1) << "a lone entry is shown even when laid out hidden";
}

TEST(RoadNode, WithoutTheVariatorEntriesKeepTheirLayout) {
  NodeFixture g;
  // Must be set before the node is placed, because the choice of decorations is made at its start.
  g.content.levelBuilder->noVariator = true;
  RoadNode& templateNode = g.WithVariations({true, true, false});
  g.Boot();
  RoadNode& node = g.Place(templateNode);
  EXPECT_TRUE(node.Variations1[0]->gameObject().activeSelf());
  EXPECT_TRUE(node.Variations1[1]->gameObject().activeSelf());
  EXPECT_FALSE(node.Variations1[2]->gameObject().activeSelf());
}

TEST(RoadNode, AnOrdinaryNodeGetsOneFortressOrAPairParentedSideBySide) {
  int singles = 0, pairs = 0;
  // The choice between one fortress and a pair depends on the seed. Ten seeds are tried so that
  // both cases turn up, which the two counts at the end confirm.
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    NodeFixture g(1, seed);
    g.Boot();
    RoadNode& node = g.Place(*g.content.mazes[0]);
    const engine::Vec3 point = node.attachmentTransform->position();
    ASSERT_TRUE(node.forts.size() == 1 || node.forts.size() == 2);
    if (node.forts.size() == 1) {
      ++singles;
      // A single fortress stands exactly on the attachment point and has no parent, unlike the
      // pair, whose members are children of the node.
      EXPECT_EQ(node.forts[0]->parent(), nullptr);
      EXPECT_NEAR(glm::length(node.forts[0]->position() - point), 0.0f, 1e-4f);
      EXPECT_FALSE(node.forts[0]->GetComponent<NPCFortress>()->isDualFort);
      continue;
    }
    ++pairs;
    for (int i = 0; i < 2; ++i) {
      engine::Transform& fort = *node.forts[static_cast<size_t>(i)];
      EXPECT_EQ(fort.parent(), &node.transform());
      EXPECT_TRUE(fort.GetComponent<NPCFortress>()->isDualFort);
      // The pair stands 0.9 to either side of the attachment point, 1.8 apart, with the left one
      // first in the list. World x serves as the sideways axis because the node is placed without
      // rotation.
      EXPECT_NEAR(fort.position().x - point.x, i == 0 ? -0.9f : 0.9f, 1e-4f);
    }
  }
  EXPECT_GT(singles, 0);
  EXPECT_GT(pairs, 0);
}

TEST(RoadNode, ABossNodesFortressesAreExactlyItsActivePreplacedOnes) {
  NodeFixture g;
  RoadNode& boss = g.content.MakeNode("Boss X", LevelType::Boss, 3, false);
  boss.fortressTransform = &g.content.fortress->transform();  // ignored for a boss
  std::vector<NPCFortress*> placed;
  boss.gameObject().GetComponentsInChildren(placed, true);
  // Hiding the middle one of three shows that inactive fortresses are skipped and that the others
  // keep their order.
  placed[1]->gameObject().SetActive(false);
  g.Boot();
  RoadNode& node = g.Place(boss);
  ASSERT_EQ(node.forts.size(), 2u);
  EXPECT_EQ(node.forts[0]->gameObject().name(), "Fortress 0");
  EXPECT_EQ(node.forts[1]->gameObject().name(), "Fortress 2");
}

TEST(RoadNode, ABonusNodeOutsideTheTutorialHasNoFortressAndATutorialNodeKeepsItsOwn) {
  NodeFixture g;
  // Made with the same last two arguments as the tutorial node below, so the difference comes from
  // the level type and the number of completed levels.
  RoadNode& bonus = g.content.MakeNode("Bonus", LevelType::Bonus, 1, true);
  g.Boot();
  EXPECT_TRUE(g.Place(bonus).forts.empty());

  // No completed levels means the tutorial is still on, so the node's own fortress stays and the
  // random ones are added to it.
  NodeFixture tutorial(0);
  RoadNode& both = tutorial.content.MakeNode("Both", LevelType::Level, 1, true);
  tutorial.Boot();
  const size_t forts = tutorial.Place(both).forts.size();
  EXPECT_TRUE(forts == 2 || forts == 3) << "its own fortress and one or two random ones";
}

TEST(RoadNode, TheMazeSinksOverTwelveFramesWhateverTheFrameRate) {
  // Twelve frames last 0.12 seconds at the first rate and 0.6 at the second, yet the maze must
  // sink by the same amounts.
  for (float frame : {0.01f, 0.05f}) {
    GameFixture g(3, 2, frame);
    g.SetLevelsCompleted(1);
    g.Boot();
    RoadNode& node = *g.CurrentNode();
    engine::Ref<engine::Transform> maze = node.maze;
    const float start = maze->position().y;
    g.gm().StartSequence(node.RemoveRoadItemsAndMaze());
    float expected = start;
    for (int step = 1; step <= 12; ++step) {
      g.Frames(1);
      // Each frame sinks the maze 0.1 further than the frame before: 0.1, then 0.2, then 0.3,
      // which makes 0.6 after three frames. All twelve add up to 0.1 * 78 = 7.8, the total checked
      // below.
      expected -= 0.1f * static_cast<float>(step);
      ASSERT_TRUE(maze) << "frame " << step;
      EXPECT_NEAR(maze->position().y, expected, 1e-4f) << "frame " << step;
    }
    EXPECT_NEAR(start - maze->position().y, 7.8f, 1e-4f);
    g.Frames(1);
    EXPECT_FALSE(maze) << "destroyed on the thirteenth frame";
  }
}

TEST(RoadNode, ObjectsToRemoveGoWithTheMaze) {
  NodeFixture g;
  RoadNode& templateNode = g.content.MakeNode("WithRemovals", LevelType::Level, 0, false);
  templateNode.objectsToRemove.emplace_back(&g.content.protos.Child(templateNode.gameObject(), "Sign"));
  g.Boot();
  RoadNode& node = g.Place(templateNode);
  engine::Ref<engine::SceneObject> sign = node.objectsToRemove[0];
  g.gm().StartSequence(node.RemoveRoadItemsAndMaze());
  // The sign must outlast all twelve sinking frames and go on the thirteenth, the same frame on
  // which the maze is destroyed.
  g.Frames(12);
  EXPECT_TRUE(sign);
  g.Frames(1);
  EXPECT_FALSE(sign);
}
