// Every pairing of a fight: who dies, what giants lose, what is paid.

#include <gtest/gtest.h>

#include "engine/physics/SphereCollider.h"
#include "game/core/GameManager.h"
#include "game/units/NPC.h"
#include "game/units/NPCDemolitionMan.h"
#include "tests/game/units/UnitFixture.h"

using engine::Ref;
using engine::SceneObject;

namespace {
// The handle turns false once its object is destroyed, so a test can still ask about a unit that
// died. It has to be taken while the unit lives, since the NPC reference itself must not be used
// afterwards.
Ref<SceneObject> Of(NPC& unit) { return &unit.gameObject(); }
}  // namespace

TEST(Combat, ASoldierAndAnEnemySoldierDestroyEachOtherForOneCoinAndOneKill) {
  UnitFixture u;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  NPC& zombie = u.Place(u.enemySoldier, {0, 0, 0.35f}, 180);
  const Ref<SceneObject> a = Of(ally), z = Of(zombie);
  // Taken before the fight, because the coin is credited only after its flight. The two seconds
  // below give it time to land.
  const int balance = u.Balance();
  u.Frames(1);
  EXPECT_FALSE(a);
  EXPECT_FALSE(z) << "both in the same frame";
  EXPECT_EQ(u.Count("CoinPop"), 1) << "the enemy's coin burst";
  EXPECT_EQ(u.CoinsFlown(), 1) << "though all three feelers touched it";
  EXPECT_EQ(u.Kills(), 1);
  u.Simulate(2.0f);
  EXPECT_EQ(u.Balance(), balance + 1) << "credited when it lands";
}

// Both soldiers reach the enemy, which stands between them at x = 0.02. The one placed first
// engages it and is spent, while the second must neither die nor be paid, and simply walks on.
TEST(Combat, TwoSoldiersOnOneEnemyInOneFrameTheSecondFindsItEngaged) {
  UnitFixture u;
  NPC& first = u.Place(u.allySoldier, {0, 0, 0});
  NPC& second = u.Place(u.allySoldier, {0.05f, 0, 0});
  u.Place(u.enemySoldier, {0.02f, 0, 0.35f}, 180);
  const Ref<SceneObject> a = Of(first), b = Of(second);
  u.Frames(2);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b) << "nothing happens to the second";
  EXPECT_EQ(second.currentState, NPCState::walk);
  EXPECT_EQ(u.Kills(), 1);
  EXPECT_EQ(u.CoinsFlown(), 1);
}

// Three enemies die but only two points are lost. The first takes the giant from 5 to 4, the
// second comes within the lock and costs nothing, and the third comes after it and leaves 3.
TEST(Combat, AnAlliedGiantKillsSoldiersAndLosesOnePointPerTenthOfASecond) {
  UnitFixture u;
  NPC& giant = u.Place(u.allyGiant, {0, 0, 0});
  const Ref<SceneObject> g = Of(giant);
  u.Frames(1);
  ASSERT_EQ(giant.health, 5);
  const Ref<SceneObject> z1 = Of(u.Place(u.enemySoldier, {0, 0, 0.35f}, 180));
  u.Frames(1);
  ASSERT_TRUE(g) << "a giant walks on";
  EXPECT_EQ(giant.currentState, NPCState::walk);
  EXPECT_EQ(giant.health, 4);
  EXPECT_FLOAT_EQ(giant.transform().localScale().x, 2.0f);
  u.Frames(1);
  EXPECT_FALSE(z1);

  // A second soldier within the 0.1 s lock dies for free.
  const Ref<SceneObject> z2 = Of(u.Place(u.enemySoldier, {0, 0, 0.35f}, 180));
  u.Frames(2);
  EXPECT_FALSE(z2);
  EXPECT_EQ(giant.health, 4);

  u.Simulate(0.1f);
  const Ref<SceneObject> z3 = Of(u.Place(u.enemySoldier, {0, 0, 0.35f}, 180));
  u.Frames(2);
  EXPECT_FALSE(z3);
  EXPECT_EQ(giant.health, 3);
  EXPECT_EQ(u.Kills(), 3);
}

TEST(Combat, AnAlliedGiantWithOneHealthLeftDiesAtItsNextTouch) {
  UnitFixture u;
  NPC& giant = u.Place(u.allyGiant, {0, 0, 0});
  u.Frames(1);
  // Lowered after the first frame, when the unit has started up with its own health. With 1 left,
  // the touch that would otherwise cost a point is fatal.
  giant.health = 1;
  const Ref<SceneObject> g = Of(giant);
  u.Place(u.enemySoldier, {0, 0, 0.35f}, 180);
  u.Frames(2);
  EXPECT_FALSE(g);
}

TEST(Combat, ASoldierSpendsItselfOnOnePointOfAnEnemyGiantAfterTheDelay) {
  UnitFixture u;
  NPC& zombieGiant = u.Place(u.enemyGiant, {0, 0, 0.4f}, 180);
  u.Frames(1);
  ASSERT_EQ(zombieGiant.health, 5);
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  const Ref<SceneObject> a = Of(ally);
  int touchedFrames = 0;
  const float start = u.scene.time().time;
  // The time limit ends the loop even if the soldier never dies, so the checks below fail instead
  // of the test hanging.
  while (a && u.scene.time().time - start < 0.5f) {
    u.Frames(1);
    ++touchedFrames;
    // The check stops at 0.04 s, a little short of the 0.05 s delay, so a frame falling right on
    // the limit cannot upset it.
    if (u.scene.time().time - start < 0.04f) {
      EXPECT_EQ(zombieGiant.health, 5) << "not before 0.05 s";
    }
  }
  EXPECT_FALSE(a);
  EXPECT_EQ(zombieGiant.health, 4);
  EXPECT_FLOAT_EQ(zombieGiant.transform().localScale().x, 2.0f);
  EXPECT_FALSE(zombieGiant.isGiantUnderAttack);
  EXPECT_EQ(u.Kills(), touchedFrames) << "a coin and a kill for every frame of touching";
  EXPECT_EQ(u.CoinsFlown(), touchedFrames);
  EXPECT_GE(touchedFrames, 3);
}

// The nearby ally is about 0.62 from the bomber and the enemy 0.65, so distance does not explain
// why only the ally dies: the kill zone tells the sides apart. The other ally, 3 away, is out of
// reach.
TEST(Combat, ADemolitionManTakesTheAttackerAndAlliesAroundItAndSparesEnemies) {
  UnitFixture u;
  NPCDemolitionMan& bomber = *static_cast<NPCDemolitionMan*>(&u.Place(u.bomber, {0, 0, 0.35f}, 180));
  const Ref<SceneObject> near = Of(u.Place(u.allySoldier, {0.6f, 0, 0.5f}));
  const Ref<SceneObject> far = Of(u.Place(u.allySoldier, {3.0f, 0, 0.35f}));
  const Ref<SceneObject> zombie = Of(u.Place(u.enemySoldier, {-0.6f, 0, 0.6f}, 180));
  // The bomber gets a frame to start up before the attacker is placed. That is the only moment to
  // see its kill zone switched off.
  u.Frames(1);
  EXPECT_FALSE(bomber.killZone->enabled()) << "off from start-up until it is hit";
  const Ref<SceneObject> b = Of(bomber);
  const Ref<SceneObject> attacker = Of(u.Place(u.allySoldier, {0, 0, 0}));
  u.Frames(1);
  EXPECT_FALSE(attacker);
  ASSERT_TRUE(b);
  EXPECT_TRUE(bomber.killZone->enabled());
  EXPECT_EQ(bomber.currentState, NPCState::attack);
  EXPECT_TRUE(bomber.hasEnemy);
  EXPECT_EQ(bomber.rb->constraints(), engine::RigidbodyConstraints::FreezeAll) << "it stands still to go off";
  EXPECT_GE(u.Count("Explosion"), 1);
  EXPECT_EQ(u.Kills(), u.CoinsFlown()) << "paid like any touch";
  u.Simulate(0.06f);
  EXPECT_FALSE(near) << "inside the kill zone";
  EXPECT_TRUE(far);
  EXPECT_TRUE(zombie) << "enemies are not harmed";
  EXPECT_FALSE(b) << "gone once its zone has burned";
}

// Unlike a touch with an enemy soldier, which costs a giant one of its five points, this one takes
// the whole giant at once.
TEST(Combat, AGiantThatTouchesADemolitionManGoesWithIt) {
  UnitFixture u;
  u.Place(u.bomber, {0, 0, 0.35f}, 180);
  u.Frames(1);
  const Ref<SceneObject> giant = Of(u.Place(u.allyGiant, {0, 0, 0}));
  u.Frames(2);
  EXPECT_FALSE(giant);
}
