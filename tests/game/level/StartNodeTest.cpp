/*
 * Checks how the level builder lays the road: which node comes next, where and at what angle it is
 * placed, and when old nodes are destroyed. Boot lays the first two nodes and each CreateLevel
 * call appends one more to the shared node list, which the tests then read. Completed levels and
 * builder settings are set before Boot, since they already shape those first two nodes. Destroyed
 * nodes stay in the list as empty references, so an index means the same node throughout a test.
 * Rules that involve chance are tried over several seeds.
 */
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "tests/game/support/GameFixture.h"

namespace {
// Gives one name per list entry in road order. A destroyed node yields a placeholder instead of
// being skipped, so positions still match the node list.
std::vector<std::string> NodeNames(GameManager& gm) {
  std::vector<std::string> names;
  for (auto& node : gm.playerShared.nodeDetails) names.push_back(node ? node->gameObject().name() : "(gone)");
  return names;
}

/// The heading of a node, in (-180, 180].
float Heading(RoadNode& node) {
  float y = node.transform().eulerAngles().y;
  // Brings left turns to negative values, so the sign tells the side: 297.5 becomes -62.5, while
  // 62.5 stays as it is.
  return y > 180.0f ? y - 360.0f : y;
}

/// A booted ordinary level (one level completed), so the builder lays random nodes.
struct BuilderFixture : GameFixture {
  explicit BuilderFixture(int mazes, int levels = 1, uint64_t seed = 7) : GameFixture(mazes, 2, 0.02f, seed) {
    SetLevelsCompleted(levels);
  }
  StartNode& builder() { return *gm().startNode; }
};
}  // namespace

TEST(StartNode, ATutorialLevelLaysTutorialsZeroAndOneThenTwoOnTheFirstNewNode) {
  GameFixture g;
  g.Boot();
  EXPECT_EQ(NodeNames(g.gm()), (std::vector<std::string>{"Tutorial 0", "Tutorial 1"}));
  g.gm().startNode->CreateLevel();
  g.gm().startNode->CreateLevel();
  std::vector<std::string> names = NodeNames(g.gm());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[2], "Tutorial 2");
  // Only the start of the name is compared, because which maze follows the tutorial is left to
  // chance.
  EXPECT_EQ(names[3].rfind("Maze ", 0), 0u) << "the tutorial ends after its third node";
}

TEST(StartNode, WithOneMazeEveryRandomNodeUsesIt) {
  BuilderFixture g(1);
  g.Boot();
  // Adds four nodes to the two from Boot. With a single maze the rule against repeating the
  // previous one cannot apply, so all six are the same.
  for (int i = 0; i < 4; ++i) g.builder().CreateLevel();
  for (const std::string& name : NodeNames(g.gm())) EXPECT_EQ(name, "Maze 0");
}

TEST(StartNode, WithTwoMazesRandomNodesAlternateStartingWithTheSecond) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    BuilderFixture g(2, 1, seed);
    g.Boot();
    for (int i = 0; i < 4; ++i) g.builder().CreateLevel();
    // The first node may not be entry 0 and no node may repeat the one before it. With two mazes
    // each step has only one choice left, so the order is the same for every seed.
    EXPECT_EQ(NodeNames(g.gm()), (std::vector<std::string>{"Maze 1", "Maze 0", "Maze 1", "Maze 0", "Maze 1", "Maze 0"}))
        << "seed " << seed;
  }
}

TEST(StartNode, ARandomNodeNeverRepeatsThePreviousMazeAndTheFirstIsNeverEntryZero) {
  std::set<std::string> firsts;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    BuilderFixture g(4, 1, seed);
    g.Boot();
    for (int i = 0; i < 10; ++i) g.builder().CreateLevel();
    std::vector<std::string> names = NodeNames(g.gm());
    firsts.insert(names[0]);
    // Entry 0 is barred only from the first place and may appear later in the road.
    EXPECT_NE(names[0], "Maze 0");
    for (size_t i = 1; i < names.size(); ++i) EXPECT_NE(names[i], names[i - 1]) << "seed " << seed << " at " << i;
  }
  // With entry 0 ruled out, four mazes leave three possible first nodes, and twelve seeds are
  // enough to see each of them.
  EXPECT_EQ(firsts.size(), 3u) << "entries 1 to 3 all come first sometimes";
}

TEST(StartNode, TheDebugRoadIndexOverridesEveryRandomChoice) {
  BuilderFixture g(4);
  // Set before Boot so that the two nodes laid there obey the index as well as the three added
  // afterwards.
  g.content.levelBuilder->isDebugRoad = true;
  g.content.levelBuilder->debugRoadIndex = 2;
  g.Boot();
  for (int i = 0; i < 3; ++i) g.builder().CreateLevel();
  for (const std::string& name : NodeNames(g.gm())) EXPECT_EQ(name, "Maze 2");

  BuilderFixture ignored(4);
  ignored.content.levelBuilder->isDebugRoad = true;
  // This one flag switches off both the debug index and the debug player set below.
  ignored.content.levelBuilder->ignoreDebugRoad = true;
  ignored.content.levelBuilder->debugRoadIndex = 2;
  ignored.content.levelBuilder->isDebugPlayer = true;
  // A tutorial is used as the debug road so that laying it would show up as a name that does not
  // start with "Maze ".
  ignored.content.levelBuilder->debugRoad = ignored.content.tutorials[0];
  ignored.Boot();
  for (const std::string& name : NodeNames(ignored.gm())) EXPECT_EQ(name.rfind("Maze ", 0), 0u);
}

TEST(StartNode, TheDebugPlayerLaysTheDebugRoadEverywhere) {
  // No level is completed here, so tutorials would normally be laid. The debug road takes the
  // place of even those.
  GameFixture g;
  g.content.levelBuilder->isDebugPlayer = true;
  g.content.levelBuilder->debugRoad = g.content.mazes[2];
  g.Boot();
  g.gm().startNode->CreateLevel();
  EXPECT_EQ(NodeNames(g.gm()), (std::vector<std::string>{"Maze 2", "Maze 2", "Maze 2"}));
}

TEST(StartNode, AppendedNodesAlternateStraightAndAngledOnFreshSides) {
  std::set<float> angledSides;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    BuilderFixture g(3, 1, seed);
    g.Boot();
    for (int i = 0; i < 4; ++i) g.builder().CreateLevel();
    auto& nodes = g.gm().playerShared.nodeDetails;
    EXPECT_NEAR(Heading(*nodes[0]), 0.0f, 1e-3f) << "the head of the road is straight";
    for (size_t i = 1; i < nodes.size(); ++i) {
      const float heading = Heading(*nodes[i]);
      // Odd places in the list are angled by 62.5 degrees to either side and even places are
      // straight. The heading is measured in the world, so a straight node does not inherit the
      // angle of the one before it.
      if (i % 2 == 1) {
        EXPECT_NEAR(std::fabs(heading), 62.5f, 1e-3f) << "seed " << seed << " node " << i;
        angledSides.insert(heading > 0 ? 1.0f : -1.0f);
      } else {
        EXPECT_NEAR(heading, 0.0f, 1e-3f) << "seed " << seed << " node " << i;
      }
    }
  }
  // The side is drawn at random, so one road might show only one of them. The sides are therefore
  // gathered over all eight seeds.
  EXPECT_EQ(angledSides.size(), 2u) << "both sides are drawn";
}

TEST(StartNode, AnAppendedNodeStartsWhereThePreviousEndsPlusItsOffset) {
  BuilderFixture g(3);
  // All three mazes get the same offset, so the expected position holds whichever of them is
  // drawn.
  g.content.mazes[0]->nodeAttachmentOffset = {0, 0, 1};
  g.content.mazes[1]->nodeAttachmentOffset = {0, 0, 1};
  g.content.mazes[2]->nodeAttachmentOffset = {0, 0, 1};
  g.Boot();
  auto& nodes = g.gm().playerShared.nodeDetails;
  // The offset is added along the world axes. The second node is turned by 62.5 degrees, but its
  // offset is not turned with it.
  const engine::Vec3 expected = nodes[0]->attachmentTransform->position() + engine::Vec3{0, 0, 1};
  EXPECT_NEAR(glm::length(nodes[1]->transform().position() - expected), 0.0f, 1e-4f);
}

TEST(StartNode, TheRecyclingWindowRemovesANodeThreeSecondsAfterTheFourthNodeAfterIt) {
  BuilderFixture g(3);
  g.Boot();
  StartNode& builder = g.builder();
  // A reference to the live list, so nodes appended later are seen through it.
  std::vector<engine::Ref<RoadNode>>& nodes = g.gm().playerShared.nodeDetails;
  builder.CreateLevel();
  builder.CreateLevel();  // the third node after the first: the first is now the garbage node
  // Waits longer than the three second delay to show that becoming the garbage node does not start
  // the removal by itself.
  g.Simulate(5.0f);
  EXPECT_TRUE(nodes[0]);
  builder.CreateLevel();  // the fourth node after it: its removal starts
  // The checks at 2.9 and 3.1 seconds enclose the three second delay from both sides.
  g.Simulate(2.9f);
  EXPECT_TRUE(nodes[0]);
  g.Simulate(0.2f);
  EXPECT_FALSE(nodes[0]) << "destroyed, and kept in the road as an empty reference";
  EXPECT_EQ(nodes.size(), 5u);
  for (size_t i = 1; i < nodes.size(); ++i) EXPECT_TRUE(nodes[i]) << i;
}

TEST(StartNode, TheNodeBeforeAnAppendedBossNeverLeavesTheWindowButTheBossDoes) {
  BuilderFixture g(3);
  g.Boot();  // N0, N1
  StartNode& builder = g.builder();
  std::vector<engine::Ref<RoadNode>>& nodes = g.gm().playerShared.nodeDetails;
  builder.CreateLevel();           // N2
  builder.CreateBossLevel(false);  // B replaces N2 as the newest node
  ASSERT_EQ(nodes[3]->levelType, LevelType::Boss);
  // The list now holds N0, N1, N2, B and N3 to N6, eight entries in all. N6 is the fourth node
  // after B, so it starts the removal of B at index 3.
  for (int i = 0; i < 4; ++i) builder.CreateLevel();  // N3 .. N6
  // No time passes between the builder calls, so this one wait covers the three second delay of
  // every removal they started.
  g.Simulate(3.1f);
  EXPECT_FALSE(nodes[0]);
  EXPECT_FALSE(nodes[1]);
  EXPECT_TRUE(nodes[2]) << "stays until the scene is rebuilt";
  EXPECT_FALSE(nodes[3]) << "the boss node moves through the window like a random node";
  for (size_t i = 4; i < nodes.size(); ++i) EXPECT_TRUE(nodes[i]) << i;
}

TEST(StartNode, ABossLevelStartsWithABossNodeFollowedByARandomOne) {
  // Five completed levels make the next one a boss level, so the first node comes from the bosses
  // and only the second is a random maze.
  BuilderFixture g(3, 5);
  g.Boot();
  auto& nodes = g.gm().playerShared.nodeDetails;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0]->levelType, LevelType::Boss);
  EXPECT_EQ(nodes[1]->gameObject().name().rfind("Maze ", 0), 0u);
}
