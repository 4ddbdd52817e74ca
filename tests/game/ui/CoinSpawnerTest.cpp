/*
 * Checks how a coin reward is split over pooled images, flown to a counter and credited as the
 * images land. The fixture connects an image template, a pool, a target and a spawner, and records
 * the credited amounts in order. A test sends coins, steps game time, then reads that record and
 * the number of active pool copies, so both money and images are accounted for. The pool tests use
 * the same fixture to check which copy is handed out. Stepping time matters, because coins that
 * have an image pay only when they land.
 */
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/ui/CoinImage.h"
#include "game/ui/CoinSpawner.h"
#include "game/ui/ObjectPool.h"
#include "support/SceneFixture.h"

using Utils::ObjectPool;
using Utils::UI::CoinSpawner;

namespace {

/// A coin spawner over a pool of `poolSize` images, crediting into `credits` as coins land.
struct CoinFixture : SceneFixture {
  // The pool must be awake and holding its copies before the spawner starts, since the start
  // compares the pool's size with `maxCoins`. The closing frame runs that start, so a test sees
  // the final cap as soon as the constructor returns.
  explicit CoinFixture(int poolSize = 20, int maxCoins = 10) {
    image = engine::SceneObject::CreatePrototype("Coin");
    image->AddComponent<Utils::UI::CoinImage>();
    engine::SceneObject& ui = scene.CreateObject("Interface");
    engine::SceneObject& poolObject = scene.CreateObject("CoinPool", &ui.transform());
    poolObject.SetActive(false);  // its fields are set before it wakes, as a template's are
    ObjectPool& p = poolObject.AddComponent<ObjectPool>();
    p._poolSize = poolSize;
    p._objectToPool = image.get();
    poolObject.SetActive(true);
    engine::SceneObject& counter = scene.CreateObject("CoinCounter", &ui.transform());
    // Far from the launch points the tests use: from (100, 200) a coin has to travel (800, 1600),
    // the distance the flight test measures against.
    counter.transform().SetPosition({900, 1800, 0});
    spawner = &scene.CreateObject("Coins", &ui.transform()).AddComponent<CoinSpawner>();
    spawner->_coinPool = &p;
    spawner->_coinMoveTarget = &counter.transform();
    spawner->_maxCoinCount = maxCoins;
    spawner->SetAddCoinAction([this](int amount) { credits.push_back(amount); });
    pool = &p;
    Frames(1);  // the spawner's start
  }
  int Total() const { return std::accumulate(credits.begin(), credits.end(), 0); }
  // Counts the copies in use. A destroyed copy can leave a null entry in the pool, so the pointer
  // is tested before it is read.
  int Flying() const {
    int n = 0;
    for (const auto& o : pool->pooled()) n += o && o->activeSelf();
    return n;
  }
  std::unique_ptr<engine::SceneObject> image;
  CoinSpawner* spawner = nullptr;
  ObjectPool* pool = nullptr;
  std::vector<int> credits;
};

}  // namespace

// The image count is the cap times the quota, truncated, and no more than the amount. With a cap
// of 10, 100 at 0.5 gives 5 images worth 20. 23 at 1.0 gives 10 images worth 23 / 10 = 2, and the
// remainder of 3 goes to the first landing, which pays 5. 50 at 0.05 gives 0.5, truncated to 0, so
// nothing flies and nothing is paid.
TEST(CoinSpawner, SplitsEachCallOverItsImagesAndTheFirstToLandCarriesTheRemainder) {
  struct Case {
    int amount;
    float quota;
    std::vector<int> credits;  ///< in landing order
  };
  const Case cases[] = {
      {100, 0.5f, {20, 20, 20, 20, 20}},
      {7, 1.0f, {1, 1, 1, 1, 1, 1, 1}},
      {23, 1.0f, {5, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {0, 1.0f, {}},
      {50, 0.05f, {}},  // the quota truncates the image count to nothing
  };
  for (const Case& c : cases) {
    CoinFixture f;
    f.spawner->AddCoin({100, 200, 0}, c.amount, c.quota);
    EXPECT_TRUE(f.credits.empty()) << "nothing is credited before a coin lands";
    EXPECT_EQ(f.Flying(), static_cast<int>(c.credits.size()));
    f.Simulate(1.5f);
    EXPECT_EQ(f.credits, c.credits) << c.amount << " at quota " << c.quota;
    EXPECT_EQ(f.Flying(), 0) << "landed coins are free in the pool again";
    EXPECT_EQ(f.spawner->numberOfCollectedCoins, 0) << "a quota call does not count";
  }
}

// Spread and duration variance are switched off so that the start point, the path and the landing
// time are exact. The flight then lasts about a second: unpaid at 0.98 s, paid by 1.08 s.
TEST(CoinSpawner, CoinsFlyFromTheGivenPointToTheCounter) {
  CoinFixture f;
  f.spawner->_spreadSpawn = f.spawner->_spreadTarget = false;
  f.spawner->_animationDurationVariance = 0.0f;
  f.spawner->AddCoin({100, 200, 0}, 1, 1.0f);
  // A single coin takes the first free copy, which in a fresh pool is entry 0.
  engine::SceneObject* coin = f.pool->pooled()[0].get();
  EXPECT_EQ(coin->transform().position(), (engine::Vec3{100, 200, 0}));
  f.Simulate(0.5f);
  const engine::Vec3 half = coin->transform().position();
  EXPECT_LT(glm::length(half - engine::Vec3{100, 200, 0}), 0.1f * glm::length(engine::Vec3{800, 1600, 0}))
      << "the exponential curve keeps a coin near its start for the first half";
  f.Simulate(0.48f);
  // The curve's last drawn frame leaves it most of the way there; it vanishes into the counter.
  EXPECT_GT(coin->transform().position().y, 200.0f + 0.85f * 1600.0f);
  EXPECT_TRUE(f.credits.empty());
  f.Simulate(0.1f);
  EXPECT_EQ(f.credits, std::vector<int>{1});
}

// When images run out, the unflown part is paid within the call and the rest on landing. The sum
// must equal what was sent, whichever way each coin was paid.
TEST(CoinSpawner, AnExhaustedPoolCreditsWhatCannotFlyAtOnceAndTheTotalStaysExact) {
  {
    CoinFixture f;
    f.spawner->AddCoin({0, 0, 0}, 9, 0.9f);  // 9 images flying
    f.spawner->AddCoin({0, 0, 0}, 9, 0.9f);  // 18
    // Capture begins after the two calls that fit in the pool, so the one warning counted belongs
    // to the third call.
    engine::LogCapture log;
    // 18 of the 20 copies are taken, so two of these five coins fly and three are credited
    // immediately.
    f.spawner->AddCoin({0, 0, 0}, 5, 1.0f);
    EXPECT_EQ(f.Flying(), 20);
    EXPECT_EQ(f.credits, std::vector<int>{3}) << "the three coins that found no image";
    EXPECT_EQ(log.Count("The pool is not ready yet, force adding ", engine::LogLevel::Warning), 1);
    f.Simulate(1.5f);
    EXPECT_EQ(f.Total(), 9 + 9 + 5);
  }
  {
    CoinFixture f(13);
    f.spawner->AddCoin({0, 0, 0}, 10, 1.0f);  // 10 of 13 images in the air
    f.credits.clear();
    // 23 over 10 images is 2 each with 3 left over. Three images are free, so the other seven
    // shares and the remainder are paid at once: 3 + 7 * 2 = 17. The three in flight bring 6 more,
    // which makes 23.
    f.spawner->AddCoin({0, 0, 0}, 23, 1.0f);  // gives out at the fourth image
    EXPECT_EQ(f.credits, std::vector<int>{3 + 7 * 2});
    f.Simulate(1.5f);
    const std::vector<int> landed(f.credits.begin() + 1, f.credits.end());
    EXPECT_EQ(std::count(landed.begin(), landed.end(), 2), 3) << "the three flying pay their value only";
    EXPECT_EQ(f.Total(), 10 + 23);
  }
}

// Passing `true` instead of a quota selects counting mode, which adds to `numberOfCollectedCoins`
// at the call, not at the landing. Scale runs from 0.1 to 0.7 over one second, so halfway it
// should be near 0.4.
TEST(CoinSpawner, CountingModeCoinsGrowFromATenthToSevenTenthsAndAreCounted) {
  CoinFixture f;
  f.spawner->_animationDurationVariance = 1.0f;  // some flights outlast the one-second grow
  f.spawner->AddCoin({0, 0, 0}, 4, true);
  EXPECT_EQ(f.spawner->numberOfCollectedCoins, 4);
  std::vector<engine::SceneObject*> coins;
  for (const auto& o : f.pool->pooled())
    if (o->activeSelf()) coins.push_back(o.get());
  ASSERT_EQ(coins.size(), 4u);
  for (engine::SceneObject* coin : coins) EXPECT_FLOAT_EQ(coin->transform().localScale().x, 0.1f);
  f.Simulate(0.5f);
  for (engine::SceneObject* coin : coins) {
    EXPECT_GT(coin->transform().localScale().x, 0.3f);
    EXPECT_LT(coin->transform().localScale().x, 0.5f);
  }
  // This brings the time to 1.06 s, just past the end of the growth. Coins that have already
  // landed are skipped, and the later check on `stillFlying` keeps the loop from passing without
  // testing a coin.
  f.Simulate(0.56f);
  int stillFlying = 0;
  for (engine::SceneObject* coin : coins) {
    if (!coin->activeSelf()) continue;
    ++stillFlying;
    EXPECT_FLOAT_EQ(coin->transform().localScale().x, 0.7f);
  }
  EXPECT_GT(stillFlying, 0);
  f.Simulate(1.0f);
  EXPECT_EQ(f.Total(), 4);
  EXPECT_EQ(f.spawner->numberOfCollectedCoins, 4);

  // A quota call reusing those images leaves their size alone.
  f.spawner->AddCoin({0, 0, 0}, 1, 1.0f);
  // The new call takes the lowest free copy, which is `coins[0]`, so this reads the image that was
  // just reused.
  EXPECT_FLOAT_EQ(coins[0]->transform().localScale().x, 0.7f);
}

// The cap of 10 drops to the 3 copies available, so 30 coins split into three shares of 10 and
// none has to be credited early for lack of an image.
TEST(CoinSpawner, APoolSmallerThanTheCapLowersItAtStart) {
  CoinFixture f(3);
  EXPECT_EQ(f.spawner->_maxCoinCount, 3);
  EXPECT_EQ(f.spawner->_spreadFactor, 1080 / 5);
  f.spawner->AddCoin({0, 0, 0}, 30, 1.0f);
  f.Simulate(1.5f);
  EXPECT_EQ(f.credits, (std::vector<int>{10, 10, 10}));
}

// A null action means there is nobody to credit, but the landing must still release the image or
// the pool would slowly run dry.
TEST(CoinSpawner, WithoutAnAddCoinActionCoinsStillFly) {
  CoinFixture f;
  f.spawner->SetAddCoinAction(nullptr);
  f.spawner->AddCoin({0, 0, 0}, 4, 1.0f);
  EXPECT_EQ(f.Flying(), 4);
  f.Simulate(1.5f);
  EXPECT_EQ(f.Flying(), 0);
}

// `GetObject` reserves nothing: the caller takes a copy by activating it, so two requests in a row
// return the same object. With both copies active a fixed pool returns null, while a dynamic one
// adds an inactive copy under its own transform.
TEST(ObjectPool, HandsOutItsFirstFreeCopyAndGrowsOnlyWhenDynamic) {
  CoinFixture f(2);
  engine::SceneObject* a = f.pool->GetObject();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, f.pool->GetObject()) << "a copy is taken by activating it, not by asking";
  a->SetActive(true);
  engine::SceneObject* b = f.pool->GetObject();
  ASSERT_NE(b, nullptr);
  b->SetActive(true);
  EXPECT_EQ(f.pool->GetObject(), nullptr);
  f.pool->_dynamicSize = true;
  engine::SceneObject* c = f.pool->GetObject();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(c->transform().parent(), &f.pool->transform());
  EXPECT_EQ(f.pool->pooled().size(), 3u);
  // Now both `a` and the unused `c` are free, and the earlier entry wins.
  a->SetActive(false);
  EXPECT_EQ(f.pool->GetObject(), a);

  // The capture has to exist before the component is added, because the missing template is
  // reported as the pool wakes.
  engine::LogCapture log;
  SceneFixture bare;
  ObjectPool& empty = bare.scene.CreateObject("Pool").AddComponent<ObjectPool>();
  EXPECT_EQ(log.Count("Object to pool is not set.", engine::LogLevel::Error), 1);
  EXPECT_EQ(empty.GetObject(), nullptr);
}

// The fixed seed makes a failing round repeatable. Results are compared even when no copy is free,
// in which case both sides must be null.
TEST(ObjectPool, AlwaysHandsOutTheLowestFreeCopyHoweverCopiesAreTakenAndLetGo) {
  // Copies taken and let go in a shuffled order, some of them destroyed, and the whole pool
  // hidden for a while: each time the pool hands out what a walk over its copies would.
  CoinFixture f(150);
  engine::Random random(3);
  // The plain reference answer: the first entry that still exists and is inactive in the
  // hierarchy. Testing the hierarchy instead of the copy's own flag makes copies under a hidden
  // pool count as free.
  auto lowestFree = [&]() -> engine::SceneObject* {
    for (const auto& o : f.pool->pooled())
      if (o && !o->activeInHierarchy()) return o.get();
    return nullptr;
  };
  for (int round = 0; round < 2000; ++round) {
    const int pick = random.Range(0, 150);
    engine::SceneObject* copy = f.pool->pooled()[static_cast<size_t>(pick)].get();
    // Values 0 to 4 take a copy and 5 to 8 release the picked one if it still exists. The rarer
    // actions come last and also depend on the round number.
    const int action = random.Range(0, 10);
    if (action < 5) {
      engine::SceneObject* given = f.pool->GetObject();
      ASSERT_EQ(given, lowestFree()) << "round " << round;
      if (given) given->SetActive(true);
    } else if (copy && action < 9) {
      copy->SetActive(false);
    } else if (copy && round % 50 == 0) {
      f.scene.Destroy(*copy);
      f.Frames(1);
    } else if (round % 300 == 0) {
      f.pool->gameObject().SetActive(false);
      ASSERT_EQ(f.pool->GetObject(), lowestFree()) << "a hidden pool's copies are all free";
      f.pool->gameObject().SetActive(true);
    }
  }
}

TEST(CoinSpawner, FlightsStopWithTheSpawnersObjectAndCoinsSentFromALandingFlyFromTheNextFrame) {
  CoinFixture f;
  f.spawner->_animationDurationVariance = 0.0f;
  f.spawner->AddCoin({0, 0, 0}, 3, 1.0f);
  f.Simulate(0.3f);
  // The spawner and the pool are separate objects, so hiding the spawner stops the flights but
  // leaves the images active.
  f.spawner->gameObject().SetActive(false);
  f.Simulate(2.0f);
  EXPECT_TRUE(f.credits.empty()) << "coins in the air when the spawner went are never paid";
  EXPECT_EQ(f.Flying(), 3) << "and their images stay where they stopped";
  f.spawner->gameObject().SetActive(true);
  // The stopped flights will never release their images, so the test frees them by hand before
  // sending more.
  for (const auto& o : f.pool->pooled()) o->SetActive(false);

  // Woken again it flies new coins; a credit that sends more coins gets them flying too.
  int resent = 0;
  // Calls back into the spawner while a landing is being handled. The first two credits each send
  // two more coins, so 1 + 2 + 2 gives the five credits expected.
  f.spawner->SetAddCoinAction([&](int amount) {
    f.credits.push_back(amount);
    if (resent++ < 2) f.spawner->AddCoin({0, 0, 0}, 2, 1.0f);
  });
  f.spawner->AddCoin({0, 0, 0}, 1, 1.0f);
  f.Simulate(5.0f);
  EXPECT_EQ(f.credits, (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(f.Flying(), 0);
}
