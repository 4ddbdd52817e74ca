/*
 * Exercises the enemy fortress in a booted game: its starting health, the sizes and timing of the
 * batches it sends, how units are prepared as they spawn, and what a hit does. Fixtures fill in
 * the fortress template before the game boots, then Place puts a copy in the scene with the random
 * generator seeded so that its difficulty draw is known. Spawn tests start SpawnEnemies or
 * SpawnNPCsByBatch as a sequence, advance frames and read the units found under the fortress's
 * parentGo. Hit tests use a fixture that adds coins, a health text and recorded sounds.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/TextMesh.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/economy/Economy.h"
#include "game/level/StartNode.h"
#include "game/fortress/NPCFortress.h"
#include "game/fortress/ShakeTransforms.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/UIManager.h"
#include "game/units/NPC.h"
#include "game/units/NPCDemolitionMan.h"
#include "tests/game/support/GameFixture.h"

namespace {

/// A seed whose first draw of the difficulty's random part (25 to 30) is `a`.
uint64_t SeedDrawing(int a) {
  // Tries seeds from 1 upward until one gives the wanted first draw. The upper bound 31 is
  // excluded, so the argument must lie between 25 and 30; with another value the loop would not
  // end.
  for (uint64_t seed = 1;; ++seed)
    if (engine::Random(seed).Range(25, 31) == a) return seed;
}

/// A booted game whose fortress template sends real units: a soldier, a giant and a demolition
/// man, from a spawn point one unit in front of the fortress.
struct FortressFixture : GameFixture {
  explicit FortressFixture(int levels = 1) {
    SetLevelsCompleted(levels);
    NPCFortress& fort = *content.fortress->GetComponent<NPCFortress>();
    engine::SceneObject& spawn = content.protos.Child(*content.fortress, "SpawnLocation", {0, 0, -1});
    spawn.transform().SetLocalEulerAngles({0, 180, 0});
    fort.spawnerDefinitions.spawnLocation = &spawn.transform();
    fort.spawnerDefinitions.soldierTransforms = {&Unit("Zombie", MobType::NormalGuy)};
    fort.spawnerDefinitions.giantTransforms = {&Unit("Zombie Giant", MobType::NormalGiant)};
    engine::SceneObject& bomber = content.protos.Root("Bomber");
    bomber.SetTag("Enemy");
    bomber.AddComponent<engine::Rigidbody>();
    bomber.AddComponent<NPCDemolitionMan>().mobType = MobType::DemolitionMan;
    // Set to the opposite of what a spawned enemy should have, so that the batch test can see the
    // spawner clear it.
    bomber.GetComponent<NPCDemolitionMan>()->isAllied = true;
    fort.spawnerDefinitions.demolitionTransforms = {&bomber.transform()};
  }
  engine::Transform& Unit(const std::string& name, MobType type) {
    engine::SceneObject& unit = content.protos.Root(name);
    unit.SetTag("Enemy");
    unit.AddComponent<engine::Rigidbody>().SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    NPC& npc = unit.AddComponent<NPC>();
    npc.mobType = type;
    npc.health = 2;  // a giant's spawner must reset it to maxHealth
    return unit.transform();
  }
  /// A fortress of the test template placed on its own, started with the next draw being `a`.
  NPCFortress& Place(int a = 30, engine::Vec3 at = {0, 0, 40}) {
    Frames(1);  // the road's own fortresses, placed by their nodes, start first
    NPCFortress& fort = *scene.Instantiate(*content.fortress, at, engine::kIdentityRotation).GetComponent<NPCFortress>();
    // The order matters: the copy exists but has not started, so its start in the next frame takes
    // the known draw. Seeding before the earlier frame would let other fortresses use it up.
    scene.random().SetSeed(SeedDrawing(a));
    Frames(1);  // its start is the frame's first draw
    return fort;
  }
  void Draw(int a) { scene.random().SetSeed(SeedDrawing(a)); }
  static std::vector<NPC*> Spawned(NPCFortress& fort) {
    std::vector<NPC*> out;
    // Units come back in the order they were sent, which the batch test relies on when it takes
    // the last entry as the newest. Without a parentGo the list is empty.
    if (fort.parentGo) fort.parentGo->GetComponentsInChildren(out, true);
    return out;
  }
};

}  // namespace

TEST(Fortress, HealthIsTenTimesTheDifficultyInTwentiesTimesTheLevelsFactor) {
  // levels completed, the random part, and so the difficulty m; boss levels are every third.
  struct Case {
    int levels, a, m;
    bool boss;
    int health;
  };
  const Case cases[] = {{1, 30, 30, false, 30}, {2, 29, 30, true, 40}, {21, 30, 45, false, 60}, {23, 29, 45, true, 80}};
  for (const Case& c : cases) {
    FortressFixture g(c.levels);
    g.Boot();
    ASSERT_EQ(g.economy().IsBossLevel(), c.boss);
    g.Draw(c.a);
    EXPECT_EQ(g.economy().MultiplierCalculation(), c.m) << "the case's own arithmetic";
    // The division by twenty drops its remainder: 45 / 20 gives 2, then 10 * 2 * 3 = 60 on an
    // ordinary level and 10 * 2 * 4 = 80 on a boss level. Place seeds again, since the check above
    // has already used the draw.
    EXPECT_EQ(g.Place(c.a).GetHealth(), c.health) << "m = " << c.m << (c.boss ? " on a boss level" : "");
  }
  FortressFixture debug;
  debug.content.levelBuilder->isDebugPlayer = true;
  debug.content.levelBuilder->fortHealthOverride = 7;
  debug.Boot();
  // The formula would give 30 here, as in the first case, so 7 can only come from the override.
  EXPECT_EQ(debug.Place().GetHealth(), 7);
}

TEST(Fortress, BatchSizesFollowTheKindThePairAndTheTruncatingBudget) {
  struct Sizes {
    int soldiers, giants, demolition;
    bool operator==(const Sizes&) const = default;
  };
  struct Case {
    FortTypes type;
    bool dual;
    Sizes first, later;
  };
  // Halving for a pair truncates: 15, 2 and 1 in the first batch become 7, 1 and 0, and the later
  // batch's 3 giants become 1.
  const Case cases[] = {
      {FortTypes::normal, false, {15, 2, 1}, {30, 3, 2}},
      {FortTypes::normal, true, {7, 1, 0}, {30, 1, 1}},  // the pair halves soldiers in the first batch only
      {FortTypes::castle, false, {7, 0, 0}, {30, 1, 1}},
      {FortTypes::gate, false, {5, 0, 0}, {15, 0, 0}},
      {FortTypes::wall, false, {0, 0, 0}, {0, 0, 0}},
  };
  FortressFixture g;
  g.Boot();
  NPCFortress& fort = g.Place();
  auto sizes = [](const EnemyBatch& b) { return Sizes{b.totalSoldiers, b.totalGiants, b.totalDemolition}; };
  for (const Case& c : cases) {
    fort.fortTypes = c.type;
    fort.isDualFort = c.dual;
    // Reseeding before each calculation pins both to a draw of 30, whatever the previous one used
    // up. One fortress serves all the cases, because both batches are computed afresh from its
    // current kind and pair flag.
    g.Draw(30);
    fort.InitialBatch();
    g.Draw(30);
    fort.LoopBatch();
    EXPECT_EQ(sizes(fort.firstEnemyBatch), c.first) << engine::EnumName(c.type) << (c.dual ? " pair" : "");
    EXPECT_EQ(sizes(fort.enemyBatch), c.later) << engine::EnumName(c.type) << (c.dual ? " pair" : "");
  }
  // The caps, and zero divisors that send none of a kind.
  fort.fortTypes = FortTypes::normal;
  fort.isDualFort = false;
  fort.initBatchMultiplier = 0;
  fort.loopBatchMultiplier = 1;
  fort.unitScore = {};
  fort.unitScore.giantPoint = 0;
  g.Draw(30);
  fort.InitialBatch();
  EXPECT_EQ(sizes(fort.firstEnemyBatch), (Sizes{0, 0, 0}));
  fort.unitScore.normalSoldier = 0;
  fort.unitScore.demolitionPoint = 1;
  g.Draw(30);
  fort.LoopBatch();
  EXPECT_EQ(sizes(fort.enemyBatch), (Sizes{0, 0, 2}));
}

TEST(Fortress, TheScheduleSendsThreeBatchesAtThreeNineAndFifteenSecondsThenStops) {
  FortressFixture g;
  g.Boot();
  NPCFortress& fort = g.Place();
  fort.firstEnemyBatch.fastSpawn = fort.enemyBatch.fastSpawn = true;
  g.gm().SetGameState(GameStates::gameplay);
  fort.canSpawn = true;
  const float start = g.scene.time().time;
  g.gm().StartSequence(fort.SpawnEnemies());
  std::vector<float> batchStarts;
  size_t seen = 0;
  float last = -10.0f;
  while (g.scene.time().time - start < 20.0f) {
    g.Frames(1);
    const size_t now = FortressFixture::Spawned(fort).size();
    if (now > seen) {
      const float t = g.scene.time().time - start;
      // Fast batches send one unit per frame, so more than a second without a new unit means a new
      // batch. The starting value of -10 for last makes the first unit count as a batch start too.
      if (t - last > 1.0f) batchStarts.push_back(t);
      last = t;
      seen = now;
    }
  }
  ASSERT_EQ(batchStarts.size(), 3u);
  // The times are one delay of 3 seconds and then two of 6. Tolerances widen because a wait ends
  // on a frame boundary and the overshoot adds up.
  EXPECT_NEAR(batchStarts[0], 3.0f, 0.03f);
  EXPECT_NEAR(batchStarts[1], 9.0f, 0.05f);
  EXPECT_NEAR(batchStarts[2], 15.0f, 0.07f);
  EXPECT_FALSE(fort.canSpawn);
  EXPECT_TRUE(fort.firstBatchSent());
  EXPECT_EQ(seen, static_cast<size_t>(fort.firstEnemyBatch.totalSoldiers + fort.firstEnemyBatch.totalGiants +
                                      fort.firstEnemyBatch.totalDemolition +
                                      2 * (fort.enemyBatch.totalSoldiers + fort.enemyBatch.totalGiants +
                                           fort.enemyBatch.totalDemolition)));

  // A second schedule has no first batch left to send: two batches, the first after one pause.
  const size_t before = seen;
  // canSpawn is false at this point, so starting the sequence does not depend on it. The checks
  // look after 3.5 and 6.5 seconds, either side of the six-second pause.
  g.gm().StartSequence(fort.SpawnEnemies());
  g.Simulate(3.5f);
  EXPECT_EQ(FortressFixture::Spawned(fort).size(), before) << "nothing at the first batch's time";
  g.Simulate(3.0f);
  EXPECT_GT(FortressFixture::Spawned(fort).size(), before);
}

TEST(Fortress, TheTutorialKeepsTheTemplatesBatchesAndDelays) {
  // No completed levels means the tutorial, where starting the fortress must not recalculate
  // batches or delays. The values go into the template before Boot, and the placed copy has to
  // keep them.
  FortressFixture g(0);
  NPCFortress& model = *g.content.fortress->GetComponent<NPCFortress>();
  model.spawnerDefinitions.firstSpawnDelay = 0.5f;
  model.spawnerDefinitions.loopDelay = 2;
  model.firstEnemyBatch.totalSoldiers = 3;
  model.firstEnemyBatch.fastSpawn = true;
  model.enemyBatch.totalSoldiers = 1;
  g.Boot();
  NPCFortress& fort = g.Place();
  g.gm().SetGameState(GameStates::gameplay);
  g.gm().StartSequence(fort.SpawnEnemies());
  // The first three soldiers leave from 0.5 seconds on, one per frame, hence the small margin. The
  // later single soldiers follow at about 2.5 and 4.5 seconds, just before the checks at 2.56 and
  // 4.56.
  g.Simulate(0.56f);
  EXPECT_EQ(FortressFixture::Spawned(fort).size(), 3u);
  g.Simulate(2.0f);
  EXPECT_EQ(FortressFixture::Spawned(fort).size(), 4u);
  g.Simulate(2.0f);
  EXPECT_EQ(FortressFixture::Spawned(fort).size(), 5u);
  EXPECT_EQ(fort.firstEnemyBatch.totalSoldiers, 3);
  EXPECT_EQ(fort.spawnerDefinitions.loopDelay, 2);
}

TEST(Fortress, AScheduleOutsideGameplayOrForAGoneFortressSendsNothing) {
  FortressFixture g;
  g.Boot();
  NPCFortress& fort = g.Place();
  g.gm().StartSequence(fort.SpawnEnemies());  // still the menu
  g.Simulate(4.0f);
  EXPECT_TRUE(FortressFixture::Spawned(fort).empty());

  g.gm().SetGameState(GameStates::gameplay);
  // Held separately because the fortress cannot be asked for it once destroyed. The holder is
  // expected to outlive the fortress, so finding it empty shows that no unit came.
  engine::Ref<engine::SceneObject> hub = fort.parentGo;
  g.gm().StartSequence(fort.SpawnEnemies());
  g.Simulate(1.0f);
  g.scene.Destroy(fort.gameObject());
  g.Simulate(20.0f);
  ASSERT_TRUE(hub);
  EXPECT_EQ(hub->transform().childCount(), 0);
}

TEST(Fortress, NothingSpawnsOnceTheStageLeavesPlayAndAPauseOnlyHoldsTheSchedule) {
  struct Case {
    GameStates left;
    bool resumes;  ///< back to gameplay two seconds later
    bool moreLater;
  };
  const Case cases[] = {{GameStates::defeat, false, false}, {GameStates::victory, false, false},
                        {GameStates::menu, false, false},   {GameStates::pause, true, true}};
  for (const Case& c : cases) {
    FortressFixture g;
    g.Boot();
    NPCFortress& fort = g.Place();
    // A delay of 0.3 seconds between units stretches the first batch, so at 3.1 seconds it is only
    // part sent and the state change lands in the middle. The asserts confirm that before the test
    // relies on it.
    fort.firstEnemyBatch.spawnDelay = fort.enemyBatch.spawnDelay = 0.3f;
    g.gm().SetGameState(GameStates::gameplay);
    fort.canSpawn = true;
    g.gm().StartSequence(fort.SpawnEnemies());
    g.Simulate(3.1f);  // the first batch is under way
    const size_t sent = FortressFixture::Spawned(fort).size();
    ASSERT_GT(sent, 0u);
    ASSERT_LT(sent, static_cast<size_t>(fort.firstEnemyBatch.totalSoldiers + fort.firstEnemyBatch.totalGiants +
                                        fort.firstEnemyBatch.totalDemolition));
    g.gm().SetGameState(c.left);
    g.Simulate(2.0f);
    // Two seconds have room for about six more units at that delay, so a batch that ignored the
    // state between units would show here.
    EXPECT_EQ(FortressFixture::Spawned(fort).size(), sent) << engine::EnumName(c.left) << ": not one more";
    if (c.resumes) g.gm().SetGameState(GameStates::gameplay);
    g.Simulate(20.0f);
    EXPECT_EQ(FortressFixture::Spawned(fort).size() > sent, c.moreLater) << engine::EnumName(c.left);
    EXPECT_FALSE(fort.canSpawn);
  }
}

TEST(Fortress, AFastBatchSendsGiantsThenBombersThenSoldiersOnePerFramePlacedByTheLaterBatchsOffsets) {
  FortressFixture g;
  g.Boot();
  NPCFortress& fort = g.Place();
  g.gm().SetGameState(GameStates::gameplay);  // units come only in play
  fort.enemyBatch.spawnerMinOffset = -0.2f;
  fort.enemyBatch.spawnerMaxOffset = 0.3f;
  EnemyBatch batch;
  batch.totalGiants = 1;
  batch.totalDemolition = 1;
  batch.totalSoldiers = 15;
  batch.fastSpawn = true;
  batch.spawnerMinOffset = -5.0f;  // never used: the later batches' offsets place everyone
  batch.spawnerMaxOffset = 5.0f;
  // Where each unit stood the moment it appeared (they fall and walk afterwards).
  std::vector<size_t> counts;
  std::vector<engine::Vec3> placed;
  auto note = [&] {
    const std::vector<NPC*> now = FortressFixture::Spawned(fort);
    counts.push_back(now.size());
    if (placed.size() < now.size()) placed.push_back(now.back()->transform().position());
  };
  fort.StartSequence(fort.SpawnNPCsByBatch(batch));
  // Starting the sequence already sends the first unit, so one is counted before a frame runs;
  // sample i then holds i + 1 units until all 17 are out.
  note();
  for (int i = 0; i < 17; ++i) {
    g.Frames(1);
    note();
  }
  for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], std::min<size_t>(i + 1, 17)) << "frame " << i;

  const std::vector<NPC*> units = FortressFixture::Spawned(fort);
  ASSERT_EQ(units.size(), 17u);
  EXPECT_EQ(units[0]->mobType, MobType::NormalGiant);
  EXPECT_EQ(units[1]->mobType, MobType::DemolitionMan);
  EXPECT_FALSE(units[1]->GetComponent<NPCDemolitionMan>()->isAllied);
  const engine::Vec3 spawn = fort.spawnerDefinitions.spawnLocation->position();
  for (size_t i = 0; i < units.size(); ++i) {
    NPC& u = *units[i];
    const engine::Vec3 p = placed[i];
    EXPECT_GE(p.x, spawn.x - 0.2f - 1e-4f);
    EXPECT_LE(p.x, spawn.x + 0.3f + 1e-4f);
    EXPECT_FLOAT_EQ(p.y, spawn.y);
    // Giants are scattered along z as well as x; the other kinds keep the spawn point's z.
    if (u.mobType == MobType::NormalGiant) {
      EXPECT_GE(p.z, spawn.z - 0.2f - 1e-4f);
      EXPECT_LE(p.z, spawn.z + 0.3f + 1e-4f);
    } else {
      EXPECT_FLOAT_EQ(p.z, spawn.z);
    }
    EXPECT_NEAR(u.transform().eulerAngles().y, 180.0f, 0.01f);
    EXPECT_EQ(u.gameObject().name(), "enemy-npc");
    EXPECT_EQ(u.currentState, NPCState::walk);
    EXPECT_EQ(u.gm.get(), &g.gm());
    ASSERT_TRUE(u.rb);
    EXPECT_EQ(u.rb->constraints(), engine::RigidbodyConstraints::FreezeRotation);
  }
  EXPECT_EQ(units[0]->health, units[0]->maxHealth);
  EXPECT_FLOAT_EQ(units[0]->transform().localScale().x, 0.5f * static_cast<float>(units[0]->maxHealth));
}

TEST(Fortress, AUnitThatCannotBePreparedIsLoggedAndTheBatchGoesOn) {
  FortressFixture g;
  engine::SceneObject& prop = g.content.protos.Root("Not a unit");
  // The object has no NPC component, so each soldier made from it fails preparation.
  g.content.fortress->GetComponent<NPCFortress>()->spawnerDefinitions.soldierTransforms = {&prop.transform()};
  g.Boot();
  NPCFortress& fort = g.Place();
  g.gm().SetGameState(GameStates::gameplay);
  fort.spawnerDefinitions.giantTransforms.push_back(nullptr);
  engine::LogCapture log;
  EnemyBatch batch;
  batch.totalSoldiers = 2;
  batch.fastSpawn = true;
  fort.StartSequence(fort.SpawnNPCsByBatch(batch));
  g.Frames(3);
  EXPECT_EQ(log.Count("NPC is removed or is not Accessible!"), 2);

  // An empty list is a different failure from an unusable unit: it is reported for the batch, so
  // three requested giants give one error, not three.
  fort.spawnerDefinitions.giantTransforms.clear();
  batch.totalSoldiers = 0;
  batch.totalGiants = 3;
  fort.StartSequence(fort.SpawnNPCsByBatch(batch));
  g.Frames(4);
  EXPECT_EQ(log.Count("giantTransforms is empty", engine::LogLevel::Error), 1) << "reported once per batch";
}

namespace {
/// The fortress fixture with a sound manager that has the explosion and coin sounds.
struct HitFixture : FortressFixture {
  // The coin pool and the health text are added to the content before Boot, while the audio
  // manager is an ordinary object created in the scene that is already running.
  HitFixture() {
    content.AddCoinPool();
    engine::SceneObject& text = content.protos.Child(*content.fortress, "HealthText", {0, 3, 0});
    content.fortress->GetComponent<NPCFortress>()->healthText = &text.AddComponent<engine::TextMesh>();
    Boot();
    AudioManager& audio = scene.CreateObject("Audio").AddComponent<AudioManager>();
    audio.SFX.explosion.Clip = engine::LoadAsset<engine::AudioClip>("sounds/explosion.wav");
    engine::AudioSystem::Of(scene).played.Connect([this](const engine::SoundPlayed& p) { sounds.emplace_back(p.clip); });
    Frames(1);
  }
  int Explosions() const {
    return static_cast<int>(std::count_if(sounds.begin(), sounds.end(), [](const std::string& s) { return s.find("explosion") != std::string::npos; }));
  }
  std::vector<std::string> sounds;
};
}  // namespace

TEST(Fortress, OnlyAHitLandingExactlyOnZeroPlaysTheExplosion) {
  struct Case {
    int health, damage, left, explosions;
  };
  // An overshoot such as 2 - 5 stops at 0 in silence, and a fortress already at 0 stays there
  // without another explosion.
  const Case cases[] = {{2, 2, 0, 1}, {2, 5, 0, 0}, {5, 3, 2, 0}, {0, 1, 0, 0}};
  for (const Case& c : cases) {
    HitFixture g;
    NPCFortress& fort = g.Place();
    fort.SetHealth(c.health);
    fort.TakeDamage(c.damage);
    EXPECT_EQ(fort.GetHealth(), c.left);
    EXPECT_EQ(g.Explosions(), c.explosions) << c.health << " - " << c.damage;
    g.Frames(1);
    ASSERT_TRUE(fort.healthText);
    EXPECT_EQ(fort.healthText->text, std::to_string(c.left)) << "the fortress shows its health";
  }
}

TEST(Fortress, EveryHitSendsOneCoinWhateverItsDamage) {
  HitFixture g;
  NPCFortress& fort = g.Place();
  fort.SetHealth(20);
  Utils::UI::CoinSpawner& coins = *g.gm().uiManager->uiElemetns.coinSpawner;
  const int balance = g.gm().playerShared.currencyBalance;
  fort.TakeDamage(3);
  fort.TakeDamage(1);
  // Damage of 3 and 1 would make 4 coins if the amount counted; two hits make 2. The balance is
  // compared only after two seconds, when the coins have been credited.
  EXPECT_EQ(coins.numberOfCollectedCoins, 2);
  g.Simulate(2.0f);
  EXPECT_EQ(g.gm().playerShared.currencyBalance, balance + 2);
}

TEST(Fortress, AHitShakesItAboutWhereItStandsAndOverlappingShakesEndInPlace) {
  HitFixture g;
  NPCFortress& fort = g.Place(30, {2, 0, 40});
  ShakeTransforms& shaker = *fort.GetComponent<ShakeTransforms>();
  const engine::Vec3 home{2, 0, 40};
  fort.SetHealth(50);
  // The displacement starts within the call itself: no frame runs before the position is compared
  // with home.
  fort.TakeDamage(1);
  EXPECT_LE(glm::length(fort.transform().position() - home), shaker._distance + 1e-5f);
  EXPECT_GT(glm::length(fort.transform().position() - home), 0.0f);
  g.Frames(4);
  fort.TakeDamage(1);  // resets the shared timer, which both shakes now advance
  g.Frames(2);
  EXPECT_NE(fort.transform().position(), home);
  g.Frames(2);
  // Exact equality is asked for: the second shake began while the first was still running, so
  // taking the displaced position as its centre would leave the fortress off its place.
  EXPECT_EQ(fort.transform().position(), home) << "two shakes at once use up their time twice as fast";
}
