// Units walking, drawing their speed, locking on fortresses and acting on what their feelers touch.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/road/NPCMultipliers.h"
#include "game/units/NPC.h"
#include "game/units/TickCounter.h"
#include "tests/game/units/UnitFixture.h"

using engine::Vec3;

namespace {
struct Steps {
  int straight = 0, left = 0, right = 0;
};

/// Calls Move without a target `frames` times and sorts each frame's step by its side.
Steps Walk(NPC& unit, int frames) {
  Steps s;
  // Computed once for the whole walk. Move is called directly with no frame in between, so speed
  // and frame time stay the same and every step has this length.
  const float step = unit.movementSpeed * unit.time().deltaTime;
  for (int i = 0; i < frames; ++i) {
    const Vec3 before = unit.transform().position();
    unit.Move(nullptr);
    const Vec3 d = unit.transform().position() - before;
    EXPECT_NEAR(glm::length(d), step, 1e-5f) << "every frame covers one step";
    // The side is read from world x, so the unit must face along world z. A turned unit would have
    // its straight steps counted as sideways.
    if (std::fabs(d.x) < 1e-6f) {
      ++s.straight;
    } else {
      EXPECT_NEAR(std::fabs(d.x), d.z, 1e-5f) << "a sideways step goes at 45 degrees";
      ++(d.x < 0 ? s.left : s.right);
    }
  }
  return s;
}
}  // namespace

TEST(UnitWalk, SidewaysStepsFollowTheProbabilityAndTheExactFactorRule) {
  struct Case {
    int probability;
    float factor;
    bool steps, bothSides;
  };
  // A probability of 20 means about one sideways step in 20 frames. The factor then picks the
  // side: right needs a draw of exactly 1, which only a factor of 1 can give.
  const Case cases[] = {
      {20, 0.25f, true, false},  // 0 or 0.25: never exactly 1, so always left
      {20, 1.0f, true, true},    // 0 or 1: half and half
      {20, 0.5f, true, false},
      {1, 1.0f, false, false},   // [0, 1) never holds 1
      {0, 1.0f, false, false},
  };
  constexpr int kFrames = 4000;
  for (const Case& c : cases) {
    UnitFixture u;
    NPC& unit = u.Place(u.allySoldier, {0, 0, 0});
    u.Frames(1);
    // Set after the first frame, because a unit draws its speed when it starts and would overwrite
    // an earlier value.
    unit.movementSpeed = 1.0f;
    unit.diverganceProbabilityInEachFrame = c.probability;
    unit.diverganceFactor = c.factor;
    const Steps s = Walk(unit, kFrames);
    const std::string label = std::to_string(c.probability) + " / " + std::to_string(c.factor);
    if (!c.steps) {
      EXPECT_EQ(s.straight, kFrames) << label;
      continue;
    }
    // 4000 / 20 gives 200 expected sideways steps, and 140 to 260 are accepted. With a factor of 1
    // that is roughly 100 to each side.
    EXPECT_NEAR(s.left + s.right, kFrames / 20, 60) << label;
    if (c.bothSides) {
      EXPECT_NEAR(s.left, s.right, 60) << label;
    } else {
      EXPECT_EQ(s.right, 0) << label;
    }
  }
}

TEST(UnitWalk, TheDebugSwitchWalksDeadStraightAndATargetIsApproachedWithoutOvershoot) {
  UnitFixture u;
  NPC& unit = u.Place(u.allySoldier, {0, 0, 0});
  u.Frames(1);
  unit.movementSpeed = 1.0f;
  u.gm().startNode->removeDiverganceProbability = true;
  // The prototype's own divergence settings are left alone, so the switch by itself must keep all
  // 2000 steps straight.
  EXPECT_EQ(Walk(unit, 2000).straight, 2000);
  // Turned between two steps, it walks its new way at once.
  unit.transform().SetEulerAngles({0, 90, 0});
  // After a yaw of 90 degrees forward is world x, so the full step should show in x and nothing in
  // z.
  const Vec3 before = unit.transform().position();
  unit.Move(nullptr);
  const Vec3 d = unit.transform().position() - before;
  EXPECT_NEAR(d.x, unit.movementSpeed * unit.time().deltaTime, 1e-5f);
  EXPECT_NEAR(d.z, 0.0f, 1e-5f);

  engine::SceneObject& goal = u.scene.CreateObject("Goal");
  // The goal is about 0.014 away, less than one step at this speed. The unit must stop exactly on
  // it, hence the comparison without a tolerance.
  goal.transform().SetPosition(unit.transform().position() + Vec3{0.01f, 0, 0.01f});
  unit.Move(&goal.transform());
  EXPECT_EQ(unit.transform().position(), goal.transform().position());
}

TEST(UnitSpeed, UnitsStartingInTheSameMillisecondDrawTheSameSpeed) {
  UnitFixture u;
  ManualTickCounter ticks;
  // Registered before any unit is placed, so that the units' start-up draws take their seed from
  // this counter.
  u.scene.SetService<TickCounter>(&ticks);
  ticks.now = 1234;
  NPC& a = u.Place(u.allySoldier, {0, 0, 0});
  NPC& b = u.Place(u.allySoldier, {1, 0, 0});
  // The range has to be in place before the first frame, when the speed is drawn. The upper bound
  // is never reached, so the checks below accept 0.4 but not 0.6.
  a.minMaxMovementSpeed = b.minMaxMovementSpeed = {0.4f, 0.6f};
  u.Frames(1);
  EXPECT_EQ(a.movementSpeed, b.movementSpeed);
  EXPECT_GE(a.movementSpeed, 0.4f);
  EXPECT_LT(a.movementSpeed, 0.6f);

  ticks.now = 1235;
  NPC& c = u.Place(u.allySoldier, {2, 0, 0});
  c.minMaxMovementSpeed = {0.4f, 0.6f};
  u.Frames(1);
  EXPECT_NE(c.movementSpeed, a.movementSpeed);
  // A later draw over the same range repeats the first one, so the seed comes from the tick alone
  // and no generator state is carried from draw to draw.
  EXPECT_EQ(c.NextFloat(0.4f, 0.6f), c.movementSpeed) << "the same tick, the same draw";
}

TEST(UnitSpeed, WithoutACounterTheSceneClockSeedsTheDrawsSoRunsRepeat) {
  float speeds[2][2] = {};
  // Each run builds a new scene, so both clocks start equal. The second unit starts one frame
  // after the first and gets another seed, yet the pair of speeds must match between runs.
  for (auto& run : speeds) {
    UnitFixture u;
    NPC& first = u.Place(u.allySoldier, {0, 0, 0});
    first.minMaxMovementSpeed = {0.4f, 0.6f};
    u.Frames(1);
    NPC& second = u.Place(u.allySoldier, {0, 0, 0});
    second.minMaxMovementSpeed = {0.4f, 0.6f};
    u.Frames(1);
    run[0] = first.movementSpeed;
    run[1] = second.movementSpeed;
  }
  EXPECT_EQ(speeds[0][0], speeds[1][0]);
  EXPECT_EQ(speeds[0][1], speeds[1][1]);
  EXPECT_NE(speeds[0][0], speeds[0][1]) << "a frame later is another millisecond";
}

TEST(UnitSpeed, TheDebugPlayerSpeedsUpAlliedUnitsOnly) {
  UnitFixture u;
  u.gm().startNode->isDebugPlayer = true;
  u.gm().startNode->mobSpeedMultiply = 5.0f;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  NPC& zombie = u.Place(u.enemySoldier, {3, 0, 0});
  zombie.minMaxMovementSpeed = {0.4f, 0.6f};
  u.Frames(1);
  // The ally keeps the fixture's zero range, so this speed cannot come from scaling its own
  // bounds. The limits 2 and 3 are 5 times 0.4 and 0.6.
  EXPECT_GE(ally.movementSpeed, 2.0f);
  EXPECT_LT(ally.movementSpeed, 3.0f);
  EXPECT_LT(zombie.movementSpeed, 0.6f);
}

TEST(FortressLock, AFortressIsSeenAtTwoAndAHalfUnitsButNotTwoPointSix) {
  struct Case {
    float distance;  ///< from the ray's origin to the fortress's near face
    bool locked;
  };
  for (const Case& c : {Case{2.5f, true}, Case{2.6f, false}, Case{1.0f, true}}) {
    UnitFixture u;
    // Fixture units have a speed range of zero, so the ally stands still and the distance stays
    // exact over both frames.
    NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
    // The origin is raised and 0.1 further along world z; the near face is 0.5 before the pivot.
    NPCFortress& fort = u.PlaceFortress({0, 0, 0.1f + c.distance + 0.5f});
    u.Frames(2);
    EXPECT_EQ(ally.hasTarget, c.locked) << c.distance;
    EXPECT_EQ(ally.target.get() == &fort.transform(), c.locked) << c.distance;
  }
}

TEST(FortressLock, TheFirstFortressInTheListWinsAndTheLockHoldsAndTheUnitTurnsToIt) {
  UnitFixture u;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  // Each placed fortress goes to the front of the node's list, so the one placed last is the first
  // to be considered.
  NPCFortress& far = u.PlaceFortress({1.5f, 0, 2.5f});
  NPCFortress& near = u.PlaceFortress({-1.0f, 0, 1.5f});  // now first in the list
  u.Frames(2);
  EXPECT_EQ(ally.target.get(), &near.transform());
  std::vector<engine::Ref<engine::Transform>>& forts = u.CurrentNode()->forts;
  // The far fortress now leads the list. A unit that chose afresh each frame would switch to it.
  std::swap(forts[0], forts[1]);
  u.Frames(2);
  EXPECT_EQ(ally.target.get(), &near.transform()) << "a lock is never replaced while its fortress stands";
  EXPECT_NE(ally.target.get(), &far.transform());
  // Both vectors have length one, so a dot product of 1 means that the unit faces the fortress
  // exactly.
  const Vec3 toFort = glm::normalize(near.transform().position() - ally.transform().position());
  EXPECT_NEAR(glm::dot(ally.transform().forward(), toFort), 1.0f, 1e-4f);
}

TEST(FortressLock, AfterItsFortressFallsAUnitMarchesOnTheFirstOneStanding) {
  UnitFixture u;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  // Its near face is at z = 7.5, far beyond the 2.5 at which a fortress is seen. The unit can only
  // take it up from the list, not by sight.
  NPCFortress& second = u.PlaceFortress({3.0f, 0, 8.0f});
  NPCFortress& first = u.PlaceFortress({0, 0, 2.0f});
  u.Frames(2);
  ASSERT_EQ(ally.target.get(), &first.transform());
  // Removed the way the game manager removes a fallen fortress.
  std::vector<engine::Ref<engine::Transform>>& forts = u.CurrentNode()->forts;
  // The fallen fortress was placed last and so is at the front. It leaves the list before it is
  // destroyed, which keeps the unit from choosing it again.
  forts.erase(forts.begin());
  u.scene.Destroy(first.gameObject());
  u.Frames(2);  // gone at the end of the first, taken up in the second
  EXPECT_EQ(ally.target.get(), &second.transform());
  EXPECT_TRUE(ally.hasTarget);
  u.Frames(1);
  const Vec3 toFort = glm::normalize(second.transform().position() - ally.transform().position());
  EXPECT_NEAR(glm::dot(ally.transform().forward(), toFort), 1.0f, 1e-4f);
}

TEST(Feelers, AUnitReachingAFortressDamagesItOncePerFeelerThatTouchesAndDies) {
  struct Case {
    MobType kind;
    float width;         ///< of the fortress; a slim one is reached by the forward feeler only
    int giantPowerLevel;
    int damage;
  };
  // The giants meet the slim fortress so that the damage of a single feeler shows: 3 at power
  // level 25 and 1 at level 9. A soldier does 1 for each feeler, so the wide wall takes 3 and ends
  // at 47.
  const Case cases[] = {
      {MobType::NormalGuy, 0.2f, 0, 1},
      {MobType::NormalGuy, 1.0f, 0, 3},  // all three feelers touch a wide wall in one frame
      {MobType::NormalGiant, 0.2f, 25, 3},
      {MobType::NormalGiant, 0.2f, 9, 1},
  };
  for (const Case& c : cases) {
    UnitFixture u;
    // Stored before the giant is placed, so that the level is there whenever the unit reads it.
    u.prefs.SetInt("giantPowerLevel", c.giantPowerLevel);
    NPCFortress& fort = u.PlaceFortress({0, 0, 0.75f});  // near face 0.15 ahead of the feelers' origin
    engine::BoxCollider& face = *fort.GetComponent<engine::BoxCollider>();
    face.SetSize({c.width, face.size().y, face.size().z});
    u.Frames(1);
    // Set after the fortress has had its first frame, so that its start-up cannot replace the
    // value the damage is measured from.
    fort.SetHealth(50);
    // Held as a Ref because the unit is expected to die: a Ref turns false once its object is
    // gone, where a plain reference would dangle.
    engine::Ref<engine::SceneObject> unit = &u.Place(c.kind == MobType::NormalGiant ? u.allyGiant : u.allySoldier, {0, 0, 0}).gameObject();
    u.Frames(1);
    EXPECT_EQ(fort.GetHealth(), 50 - c.damage) << c.width << " " << c.giantPowerLevel;
    EXPECT_FALSE(unit) << "a unit that reaches a fortress always dies";
  }
}

TEST(Feelers, AKillerGateDestroysTheUnitWithoutPay) {
  UnitFixture u;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  engine::Ref<engine::SceneObject> object = &ally.gameObject();
  u.PlaceGate({0, 0, 0.3f}, true);
  u.Frames(2);
  EXPECT_FALSE(object);
  // Neither coins nor a kill may be counted: a gate's victim is not a defeated enemy.
  EXPECT_EQ(u.CoinsFlown(), 0);
  EXPECT_EQ(u.Kills(), 0);
}

TEST(Feelers, EnemyUnitsNeverLookForAnything) {
  UnitFixture u;
  NPC& zombie = u.Place(u.enemySoldier, {0, 0, 0});
  // Both are placed where an allied unit would lock on or be destroyed, so an enemy that used its
  // feelers would show it within the three frames.
  u.PlaceFortress({0, 0, 1.0f});
  u.PlaceGate({0, 0, 0.3f}, true);
  u.Frames(3);
  EXPECT_FALSE(zombie.hasTarget);
  EXPECT_FALSE(zombie.gameObject().isDestroyed());
}

TEST(Feelers, AGateTouchedByEveryFeelerMultipliesTheUnitOnce) {
  UnitFixture u;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  // The pane is 3 wide, so all three feelers touch it, and over six frames they may do so
  // repeatedly. The isMultiplied mark goes with a single multiplication.
  NPCMultipliers& gate = u.PlaceGate({0, 0, 0.3f}, false);
  gate.multiplyValue = 3;
  gate.spawnFromSamePoint = true;
  u.Frames(6);
  EXPECT_TRUE(ally.isMultiplied);
  // The original counts as one of the three, so only 3 - 1 = 2 clones are added.
  EXPECT_EQ(u.Count("cloned-npc"), 2) << "a times-three gate: two clones, however many feelers touched it";
  EXPECT_EQ(u.CoinsFlown(), 0);
}
