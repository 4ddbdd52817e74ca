// A stage of the real content played through: the first tap sets the fortress attacking, the
// cannon's soldiers walk through gates and multiply, enemies come, the fortress falls, coins fly
// to the counter, the stage is won and the cannon slides to the next node.

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/player/Player.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/ObjectPool.h"
#include "game/ui/UIManager.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

namespace {
int CountNamed(const GameManager& gm, const std::string& name) {
  int n = 0;
  if (gm.player && gm.player->parentGo)
    for (engine::Transform* child : gm.player->parentGo->transform().children()) n += child->gameObject().name() == name;
  return n;
}
}  // namespace

TEST(RoadPlay, TheTutorialsFirstStagesPlayThroughWithRealFortressesGatesAndCoins) {
  GameFixture g(3, 2, 0.02f, 3);
  g.BootFromData();
  GameManager& gm = g.gm();
  Utils::UI::CoinSpawner& coins = *gm.uiManager->uiElemetns.coinSpawner;
  ASSERT_TRUE(coins._coinPool) << "the interface flies its coins from a pool";
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));

  NPCFortress& fort = *g.CurrentNode()->forts.at(0)->GetComponent<NPCFortress>();
  const int startHealth = fort.GetHealth();
  g.Simulate(1.0f);
  EXPECT_FALSE(fort.canSpawn) << "nothing attacks before the first tap";

  // From here a player holds the finger down and steers the cannon at the enemy nearest to it.
  engine::Vec2 finger{540, 500};
  g.PointerDown(finger);
  auto steer = [&] {
    RoadNode* node = g.CurrentNode();
    if (!node || !gm.player || gm.gameState() != GameStates::gameplay) return;
    const engine::Transform& frame = node->startPosition->transform();
    const float cannon = frame.InverseTransformPoint(gm.player->transform().position()).x;
    float aim = 0.0f, nearest = 1e9f;
    g.scene.ForEachObjectOfType<NPC>([&](NPC& unit) {
      if (!unit.CompareTag("Enemy")) return;
      const engine::Vec3 local = frame.InverseTransformPoint(unit.transform().position());
      if (local.z > 1.0f && local.z < nearest) nearest = local.z, aim = local.x;
    });
    finger.x += std::clamp((aim - cannon) * 40.0f, -25.0f, 25.0f);
    g.PointerMove(finger);
  };
  auto play = [&](const std::function<bool()>& done, float seconds) {
    return g.RunUntil([&] {
      if (done()) return true;
      steer();
      return false;
    }, seconds);
  };
  ASSERT_TRUE(play([&] { return fort.canSpawn; }, 1.0f)) << "the first touch starts the attack";

  int mostEnemies = 0, lowestHealth = startHealth;
  const bool won = play([&] {
    if (fort.parentGo) mostEnemies = std::max(mostEnemies, fort.parentGo->transform().childCount());
    if (g.CurrentNode() && !g.CurrentNode()->forts.empty()) lowestHealth = std::min(lowestHealth, fort.GetHealth());
    return gm.gameState() == GameStates::celebrate;
  }, 120.0f);
  ASSERT_TRUE(won) << "the first stage is won by the cannon's own soldiers (health left " << lowestHealth << ", state " << engine::EnumName(gm.gameState()) << " at " << g.scene.time().time << ")";
  EXPECT_GT(mostEnemies, 0) << "the fortress sent its batches";
  EXPECT_GT(coins.numberOfCollectedCoins, 0) << "hits and kills flew coins";
  EXPECT_GT(gm.playerShared.currencyBalance, 0);

  ASSERT_TRUE(play([&] { return gm.gameState() == GameStates::victory; }, 30.0f));
  ASSERT_TRUE(play([&] { return gm.gameState() == GameStates::gameplay; }, 10.0f)) << "the slide ends on the next node";
  EXPECT_EQ(gm.playerShared.currentNodeIndex, 1);

  // The second node has a x2 gate: soldiers that walk through it come out as two.
  EXPECT_TRUE(play([&] { return CountNamed(gm, "cloned-npc") > 0; }, 30.0f));
  g.PointerUp(finger);
}
