/*
 * Places turrets by hand in a test scene, lets frames pass and reads the outcome from the turret,
 * the units and the economy. Tower shots are copies of a template that the tower or the test
 * instantiates, while the flame burns whatever stands in its trigger in timed phases. Fixtures are
 * made afresh for each test or table row, so kills, coins and shots do not carry over. References
 * to units and shots turn empty once the object is destroyed, and the tests read that as death or
 * as a spent shot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/economy/Economy.h"
#include "game/road/Tower.h"
#include "game/road/TowerFlame.h"
#include "game/road/TowerProjectile.h"
#include "tests/game/road/RoadFeatureFixture.h"

using engine::SceneObject;
using engine::Vec3;

namespace {
constexpr Vec3 kSite = RoadFeatureFixture::kSite;

/// A turret with a barrel 0.8 up and a muzzle at its tip, shooting copies of `shot` if given.
Tower& MakeTower(RoadFeatureFixture& g, Vec3 at, TowerProjectile* shot = nullptr) {
  SceneObject& o = g.scene.CreateObject("Tower");
  o.SetLayer(engine::Layers::Obstacles);
  o.transform().SetPosition(at);
  Tower& tower = o.AddComponent<Tower>();
  // The muzzle hangs from the barrel and the barrel from the tower, so turning the barrel swings
  // the muzzle with it. Before any aiming the muzzle sits 0.8 above and 0.4 ahead of the tower's
  // position.
  SceneObject& barrel = g.scene.CreateObject("Barrel", &o.transform());
  barrel.transform().SetLocalPosition({0, 0.8f, 0});
  tower.cannon = &barrel.transform();
  SceneObject& muzzle = g.scene.CreateObject("Muzzle", &barrel.transform());
  muzzle.transform().SetLocalPosition({0, 0, 0.4f});
  tower.projectileSpawnpoint = &muzzle.transform();
  // Left null by the targeting test, which wants a barrel that tracks units without shooting them.
  tower.projectile = shot;
  return tower;
}

/// The shot template: a small trigger ball.
TowerProjectile& ShotTemplate(RoadFeatureFixture& g) {
  // Built among the prototypes and not in the scene, so LiveShots counts only the copies and a
  // test can expect zero while the template still exists.
  SceneObject& shot = g.content.protos.Root("Shot");
  auto& ball = shot.AddComponent<engine::SphereCollider>();
  ball.SetIsTrigger(true);
  ball.SetRadius(0.1f);
  return shot.AddComponent<TowerProjectile>();
}

int LiveShots(RoadFeatureFixture& g) { return static_cast<int>(g.scene.FindObjectsOfType<TowerProjectile>().size()); }
}  // namespace

TEST(Tower, TargetsTheFirstAlliedUnitInRangeAndKeepsItUntilItIsGone) {
  RoadFeatureFixture g;
  Tower& tower = MakeTower(g, kSite);
  // The sphere is looked up only after a frame, because the tower makes it for itself once it is
  // running.
  g.Frames(1);
  const auto* sphere = tower.GetComponent<engine::SphereCollider>();
  ASSERT_NE(sphere, nullptr) << "the detection sphere is made when the template has none";
  EXPECT_TRUE(sphere->isTrigger());
  EXPECT_FLOAT_EQ(sphere->radius(), 3.0f);

  // Two units that must be passed over for different reasons: the enemy is well within the radius
  // of 3 but on the wrong side, the ally is on the right side but half a unit too far.
  g.Unit("Enemy", kSite + Vec3{1, 0, 0});
  g.Unit("Allied", kSite + Vec3{0, 0, 3.5f});  // just out of range
  g.Frames(3);
  EXPECT_FALSE(tower.target);

  // Both allies stand 2 units from the tower, so distance cannot decide between them. The frames
  // run between the two placements make this one the first to be seen.
  NPC& first = g.Unit("Allied", kSite + Vec3{0, 0, 2});
  g.Frames(3);
  NPC& second = g.Unit("Allied", kSite + Vec3{-2, 0, 0});
  g.Frames(3);
  ASSERT_EQ(tower.target.get(), &first.transform());
  first.transform().SetPosition(kSite + Vec3{0, 0, 10});
  g.Frames(3);
  EXPECT_EQ(tower.target.get(), &first.transform()) << "walking out of range does not let it go";
  // The dot product of two unit vectors is 1 when they point the same way; a tolerance of 1e-4
  // allows the barrel to be off by about 0.8 degrees.
  const Vec3 aim = glm::normalize(first.transform().position() - tower.cannon->position());
  EXPECT_NEAR(glm::dot(tower.cannon->forward(), aim), 1.0f, 1e-4f) << "the barrel follows it";

  // The second unit came in while the tower was busy and has not moved since, so the tower has to
  // find a unit already inside and cannot wait for a new one to enter.
  first.OnDeath();
  g.Frames(3);
  EXPECT_EQ(tower.target.get(), &second.transform()) << "the next unit that stays in the sphere";
}

TEST(Tower, FiresTwoShotsASecondAtMostEachLivingOneAndAHalfSecondsAtTwoUnitsASecond) {
  RoadFeatureFixture g;
  Tower& tower = MakeTower(g, kSite, &ShotTemplate(g));
  NPC& ally = g.Unit("Allied", kSite + Vec3{0, 0, 2});
  // Stops in the very frame in which the target is taken, so that observe can be called before
  // another frame passes and the first shot is timed correctly.
  ASSERT_TRUE(g.RunUntil([&] { return static_cast<bool>(tower.target); }, 1.0f));

  std::vector<float> shotTimes;
  engine::Ref<TowerProjectile> first;
  // Used for comparison only and never followed, since the shot it points to may be gone by then.
  // The Ref above is the one that can tell whether the first shot still lives.
  const TowerProjectile* last = nullptr;
  float firstStart = 0;
  Vec3 firstFrom{};
  int mostInTheAir = 0;
  // Called after every frame, from the one in which the target was taken (and the first shot fired).
  auto observe = [&] {
    if (TowerProjectile* shot = tower.lastProjectile().get(); shot && shot != last) {
      last = shot;
      shotTimes.push_back(g.Now());
      if (shotTimes.size() == 1) {
        first = shot;
        firstStart = g.Now() + g.dt;  // it starts, and schedules its end, next frame
        firstFrom = shot->transform().position();
      }
    }
    // Frame times seldom land exactly on a given second, so a window of half a frame to either
    // side picks out the nearest frame.
    if (std::abs(g.Now() - (firstStart + 1.0f)) < g.dt / 2) {
      EXPECT_NEAR(engine::Distance(first->transform().position(), firstFrom), 2.0f, 0.05f) << "two units in its first second";
    }
    // Placed just short of the 1.5 s lifetime; together with the check after the loop it pins the
    // end of the shot from both sides.
    if (std::abs(g.Now() - (firstStart + 1.48f)) < g.dt / 2) {
      EXPECT_TRUE(first) << "still flying";
    }
    mostInTheAir = std::max(mostInTheAir, LiveShots(g));
  };
  observe();
  // A shot covers 2 units a second for 1.5 s, about 3 units in all, so at 30 units none can hit
  // and every one lives out its time.
  ally.transform().SetPosition(kSite + Vec3{0, 0, 30});  // kept as the target, never reached
  while (g.Now() < 4.0f) {
    g.Frames(1);
    observe();
  }
  EXPECT_FALSE(first) << "gone after 1.5 s";
  // Even if taking the target used up the whole second allowed, three seconds remain, enough for
  // seven shots at half-second gaps. Asking for six leaves room for gaps stretched by frame
  // rounding.
  ASSERT_GE(shotTimes.size(), 6u);
  for (size_t i = 1; i < shotTimes.size(); ++i) {
    const float gap = shotTimes[i] - shotTimes[i - 1];
    EXPECT_GE(gap, 0.5f - 1e-4f) << "shot " << i;
    // Shots leave only on frames, so a gap may overrun the half second by up to one frame, while
    // the check above forbids it to fall short.
    EXPECT_LE(gap, 0.5f + g.dt + 1e-4f) << "shot " << i;
  }
  // With a life of 1.5 s and a shot every 0.5 s, those fired at 0, 0.5 and 1.0 s fly together, and
  // the first expires about when the fourth leaves.
  EXPECT_EQ(mostInTheAir, 3);

  g.gm().SetGameState(GameStates::freeze);
  const size_t fired = shotTimes.size();
  // Two seconds outlast the 1.5 s life of a shot fired just before the freeze, so anything still
  // flying afterwards would have been fired during it.
  g.Simulate(2.0f);
  EXPECT_EQ(tower.lastProjectile().get(), nullptr) << "the last one has expired and no other was fired";
  EXPECT_EQ(LiveShots(g), 0);
  EXPECT_EQ(shotTimes.size(), fired);
}

TEST(TowerProjectile, HomesOnAWalkingSoldierKillsItAndPaysOneCoinAndOneKill) {
  RoadFeatureFixture g;
  Tower& tower = MakeTower(g, kSite, &ShotTemplate(g));
  tower.fireRate = 10;  // one shot is all this needs
  engine::Ref<NPC> soldier = &g.Unit("Allied", kSite + Vec3{1.5f, 0, 1});
  const int balance = g.gm().playerShared.currencyBalance;
  const int kills = g.economy().GetPlayerKillCount();
  ASSERT_TRUE(g.RunUntil([&] {
    // The soldier is tested first because the frame just run may have destroyed it. The small step
    // each frame makes the shot follow a moving target instead of flying to where it once stood.
    if (soldier) soldier->transform().SetPosition(soldier->transform().position() + Vec3{0.012f, 0, 0.006f});
    return !soldier;
  }, 3.0f)) << "the shot catches it though it walks";
  EXPECT_EQ(g.economy().GetPlayerKillCount(), kills + 1);
  // The kill must be counted by the time the soldier is gone, but the coin gets up to three more
  // seconds to reach the balance.
  EXPECT_TRUE(g.RunUntil([&] { return g.gm().playerShared.currencyBalance == balance + 1; }, 3.0f)) << "one coin";
  EXPECT_EQ(LiveShots(g), 0) << "spent on the hit";
}

TEST(TowerProjectile, ShotsAreSpentOnAnyUnitButHarmOnlyTheSideTheyAreAimedAt) {
  struct Case {
    bool isAllied;
    const char* tag;
    MobType type;
    bool killed;
    // What the kill counter gains, which is not the same as killed: the giant survives its hit and
    // the counter still goes up by one.
    int kills;
  };
  const Case cases[] = {
      {false, "Enemy", MobType::NormalGuy, false, 0},  // an enemy in the way of a shot at allied units
      {false, "Allied", MobType::NormalGuy, true, 1},
      {false, "Allied", MobType::NormalGiant, false, 1},  // a giant loses a point instead
      {true, "Enemy", MobType::NormalGuy, true, 1},
      {true, "Allied", MobType::NormalGuy, false, 0},
  };
  for (const Case& c : cases) {
    RoadFeatureFixture g;
    TowerProjectile& model = ShotTemplate(g);
    // Set on the template before it is copied, so the shot made below starts out on the right
    // side.
    model.isAllied = c.isAllied;
    engine::Ref<NPC> unit = &g.Unit(c.tag, kSite, c.type);
    g.Frames(1);
    const int kills = g.economy().GetPlayerKillCount();
    // Placed straight onto the unit with no tower involved, so the case tests contact alone and
    // not aiming.
    engine::Ref<TowerProjectile> shot = g.scene.Instantiate(model.gameObject(), kSite + Vec3{0, 0.35f, 0}, engine::kIdentityRotation)
                                            .GetComponent<TowerProjectile>();
    // Far less than the 1.5 s lifetime, so a shot that is gone by now was spent on the unit and
    // did not simply expire.
    g.Simulate(0.2f);
    const std::string label = std::string(c.isAllied ? "allied" : "enemy") + " shot on " + c.tag + " " + engine::EnumName(c.type);
    EXPECT_FALSE(shot) << label;
    EXPECT_EQ(!unit, c.killed) << label;
    EXPECT_EQ(g.economy().GetPlayerKillCount(), kills + c.kills) << label;
    if (c.type == MobType::NormalGiant && unit) {
      EXPECT_EQ(unit->health, unit->maxHealth - 1) << label;
    }
  }
}

TEST(TowerProjectile, OneShotHarmsOneUnitEvenWhenItTouchesSeveralAtOnce) {
  RoadFeatureFixture g;
  TowerProjectile& model = ShotTemplate(g);
  // The units stand 0.05 apart and the ball has a radius of 0.1, so one shot overlaps all three
  // together; exactly two must be left.
  engine::Ref<NPC> units[3] = {&g.Unit("Allied", kSite), &g.Unit("Allied", kSite + Vec3{0.05f, 0, 0}), &g.Unit("Allied", kSite + Vec3{0, 0, 0.05f})};
  g.Frames(1);
  g.scene.Instantiate(model.gameObject(), kSite + Vec3{0, 0.35f, 0}, engine::kIdentityRotation);
  g.Simulate(0.2f);
  int alive = 0;
  for (auto& unit : units) alive += unit ? 1 : 0;
  EXPECT_EQ(alive, 2);
}

namespace {
/// A flame turret whose trigger reaches 3 units ahead of it.
TowerFlame& MakeFlame(RoadFeatureFixture& g, Vec3 at) {
  SceneObject& o = g.scene.CreateObject("Flame");
  o.transform().SetPosition(at);
  RoadFeatureFixture::Trigger(o, {1, 1, 3});
  TowerFlame& flame = o.AddComponent<TowerFlame>();
  flame.flameParticle = &g.scene.CreateObject("Fire", &o.transform()).AddComponent<engine::ParticleSystem>();
  return flame;
}
}  // namespace

TEST(TowerFlame, BurnsAlliedUnitsOnlyInItsOnPhasesFromTheSecondAfterItStarts) {
  RoadFeatureFixture g;
  TowerFlame& flame = MakeFlame(g, kSite);
  g.Frames(1);
  // Phases are measured from here, after the frame in which the flame starts, and not from the
  // beginning of the scene.
  const float t0 = g.Now();
  engine::ParticleSystem& fire = *flame.flameParticle;
  EXPECT_FALSE(fire.isEmitting()) << "stopped at start";
  engine::Ref<NPC> zombie = &g.Unit("Enemy", kSite);

  // Off 0-1 s, on 1-2 s, off 2-3 s, on 3-4 s ...
  struct Case {
    float enters, safeUntil, deadBy;
  };
  // The first two units enter in an off phase and die just after the next on phase begins: in at
  // 0.2 s, alive at 0.95 s, burnt by 1.1 s. The third enters at 3.5 s, in the middle of an on
  // phase, so it has no safe time and is gone within 0.1 s.
  for (const Case c : {Case{0.2f, 0.95f, 1.1f}, Case{2.1f, 2.95f, 3.1f}, Case{3.5f, 3.5f, 3.6f}}) {
    g.RunTo(t0 + c.enters);
    engine::Ref<NPC> unit = &g.Unit("Allied", kSite);
    g.RunTo(t0 + c.safeUntil);
    EXPECT_TRUE(unit) << "in at " << c.enters << " s, alive at " << c.safeUntil << " s";
    g.RunTo(t0 + c.deadBy);
    EXPECT_FALSE(unit) << "in at " << c.enters << " s, burnt by " << c.deadBy << " s";
    EXPECT_TRUE(fire.isEmitting()) << "the flame shows while it burns";
  }
  g.RunTo(t0 + 4.5f);
  EXPECT_FALSE(fire.isEmitting());
  EXPECT_TRUE(zombie) << "enemies stand in it unharmed";

  // The rhythm goes on in every state; only the particles wait for play.
  g.gm().SetGameState(GameStates::celebrate);
  // Placed during the off phase from 4 to 5 s, with the particles already stopped. The phase that
  // begins at 5 s must burn it although no flame is shown.
  engine::Ref<NPC> late = &g.Unit("Allied", kSite);
  g.RunTo(t0 + 4.95f);
  EXPECT_TRUE(late);
  g.RunTo(t0 + 5.1f);
  EXPECT_FALSE(late);
  EXPECT_FALSE(fire.isEmitting()) << "outside play the particles are left as they were";
}

TEST(Turret, FriendlyTurretsHarmNobody) {
  RoadFeatureFixture g;
  Tower& tower = MakeTower(g, kSite, &ShotTemplate(g));
  tower.isFriendlyTower = true;
  // Ten units away, beyond the reach of 3 of either turret, so each ally is exposed to one turret
  // only.
  TowerFlame& flame = MakeFlame(g, kSite + Vec3{10, 0, 0});
  flame.isFriendlyTower = true;
  engine::Ref<NPC> nearTower = &g.Unit("Allied", kSite + Vec3{0, 0, 1});
  engine::Ref<NPC> inFlame = &g.Unit("Allied", kSite + Vec3{10, 0, 0});
  bool flamed = false;
  for (int i = 0; i < 200; ++i) {
    g.Frames(1);
    // Remembers whether the flame burned in any frame; without that, a unit surviving in it would
    // prove nothing.
    flamed = flamed || flame.burning();
  }
  EXPECT_TRUE(flamed) << "the flame keeps its rhythm";
  EXPECT_TRUE(nearTower && inFlame);
  EXPECT_FALSE(tower.target);
  EXPECT_EQ(LiveShots(g), 0);
}
