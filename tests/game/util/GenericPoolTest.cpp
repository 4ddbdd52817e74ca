/*
 * Exercises the pool through its whole cycle: filling, handing out, taking back and clearing.
 * Objects leave in the order they were given back, and an empty queue falls back to making a new
 * one. Hooks run on the way in and out, which the tests observe through logs and counters. The
 * last two tests cover the registry of shared pools by type and name, and a sample component that
 * drives a pool from its own life cycle.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "game/util/GenericPool.h"
#include "game/util/GenericPoolUsageExample.h"
#include "game/util/GenericPoolUtils.h"
#include "support/SceneFixture.h"

using engine::SceneObject;

// The hook runs even when there is nothing to hand out, so a hook used with such a pool has to
// accept null. Zero and negative counts give an empty list.
TEST(GenericPool, WithNothingToMakeFromItHandsOutNoneAfterItsHook) {
  GenericPool<SceneObject> pool;
  int handedOut = 0;
  pool.OnInstantiate = [&](SceneObject* o) {
    EXPECT_EQ(o, nullptr);
    ++handedOut;
  };
  EXPECT_EQ(pool.Instantiate(), nullptr);
  EXPECT_EQ(handedOut, 1);
  EXPECT_TRUE(pool.Instantiate(0).empty());
  EXPECT_TRUE(pool.Instantiate(-2).empty());
}

TEST(GenericPool, PopulatedObjectsComeBackOutInTheOrderTheyWereMade) {
  SceneFixture f;
  SceneObject& model = f.scene.CreateObject("Model");
  std::vector<std::string> log;
  int made = 0;
  // The three functions are, in order: make a copy, taken back, handed out. Numbering the copies
  // as they are made lets the names prove the order.
  GenericPool<SceneObject> pool(
      [&](SceneObject* from) {
        SceneObject& copy = f.scene.Instantiate(*from);
        copy.SetName("copy " + std::to_string(++made));
        return &copy;
      },
      [&](SceneObject* o) { log.push_back("back " + o->name()); }, [&](SceneObject* o) { log.push_back("out " + o->name()); });
  ASSERT_TRUE(pool.Populate(&model, 5));
  EXPECT_EQ(pool.queued(), 5u);
  // Populate sends each new copy through the take-back hook, so a hook that hides objects also
  // hides freshly made ones.
  EXPECT_EQ(log, (std::vector<std::string>{"back copy 1", "back copy 2", "back copy 3", "back copy 4", "back copy 5"}));
  log.clear();
  const std::vector<SceneObject*> out = pool.Instantiate(5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[static_cast<size_t>(i)]->name(), "copy " + std::to_string(i + 1));
  // The pool remembers the model given to Populate, and makes the sixth copy from it.
  EXPECT_EQ(pool.Instantiate()->name(), "copy 6") << "an empty queue makes a new one";
  // Five from the batch and one made on demand: the new copy gets the hand-out hook too, but no
  // take-back entry, as it never was in the queue.
  EXPECT_EQ(log.size(), 6u);
}

// A queue that grows while its contents wrap round the end of its storage must unroll them in
// order; copying the storage straight across would mix old and new entries.
TEST(GenericPool, TheOldestGivenBackStillComesFirstWhenTheQueueGrowsAcrossItsEnd) {
  SceneFixture f;
  std::vector<SceneObject*> made;
  for (int i = 0; i < 12; ++i) made.push_back(&f.scene.CreateObject("o" + std::to_string(i)));
  GenericPool<SceneObject> pool;
  // Six in, four out and back in: the queue now starts part-way into its storage.
  for (int i = 0; i < 6; ++i) pool.Destroy(made[static_cast<size_t>(i)]);
  // Objects 4 and 5 stay queued while 0 to 3 go round, so the order becomes 4, 5, 0, 1, 2, 3, and
  // then 6 to 11 follow.
  std::vector<SceneObject*> expected(made.begin() + 4, made.begin() + 6);
  for (int i = 0; i < 4; ++i) {
    SceneObject* o = pool.Instantiate();
    EXPECT_EQ(o, made[static_cast<size_t>(i)]);
    pool.Destroy(o);
    expected.push_back(o);
  }
  // Six more than it has held so far, so it grows while wrapped.
  for (int i = 6; i < 12; ++i) {
    pool.Destroy(made[static_cast<size_t>(i)]);
    expected.push_back(made[static_cast<size_t>(i)]);
  }
  ASSERT_EQ(pool.queued(), 12u);
  for (SceneObject* o : expected) EXPECT_EQ(pool.Instantiate(), o) << o->name();
  EXPECT_EQ(pool.queued(), 0u);
}

TEST(GenericPool, GivingBackTwiceQueuesTwiceAndGoneObjectsAreSkipped) {
  SceneFixture f;
  SceneObject& a = f.scene.CreateObject("A");
  SceneObject& b = f.scene.CreateObject("B");
  GenericPool<SceneObject> pool;
  pool.Destroy(&a);
  pool.Destroy(&a);
  pool.Destroy(static_cast<SceneObject*>(nullptr));
  pool.Destroy(&b);
  // Two entries for A and one for B: duplicates are kept, while null is not queued.
  EXPECT_EQ(pool.queued(), 3u);
  f.scene.Destroy(a);
  // Let a frame pass so that A is really gone before the pool is asked for an object.
  f.Frames(1);
  EXPECT_EQ(pool.Instantiate(), &b) << "both entries of the gone object are passed over";
}

TEST(GenericPool, WithoutACreateFunctionTheEngineClonesALiveBlueprintAndClearDestroys) {
  SceneFixture f;
  SceneObject& model = f.scene.CreateObject("Spark");
  engine::ParticleSystem& blueprint = model.AddComponent<engine::ParticleSystem>();
  // The blueprint comes with the constructor and the functions are left empty, so Populate needs
  // just a count and the copies come from the engine.
  GenericPool<engine::ParticleSystem> pool(&blueprint, {}, {}, {});
  ASSERT_TRUE(pool.Populate(2));
  engine::Ref<engine::ParticleSystem> first = pool.Instantiate();
  ASSERT_TRUE(first);
  EXPECT_NE(first.get(), &blueprint);
  // The clone is a whole scene object with its name, not a bare component.
  EXPECT_EQ(first->gameObject().name(), "Spark");
  engine::Ref<engine::ParticleSystem> second = pool.Instantiate();
  // Both clones were taken out, so after this the queue holds the second one alone and Clear(true)
  // can reach no other.
  pool.Destroy(second.get());
  pool.Clear(true);
  f.Frames(1);
  EXPECT_FALSE(second) << "a queued component is destroyed";
  EXPECT_TRUE(first) << "one handed out is not the pool's";
  EXPECT_EQ(pool.queued(), 0u);

  GenericPool<engine::ParticleSystem> failing([](engine::ParticleSystem*) { return nullptr; }, {}, {});
  // A create function that returns null makes Populate report failure and queue nothing, whereas
  // asking for zero objects succeeds because nothing had to be made.
  EXPECT_FALSE(failing.Populate(&blueprint, 3));
  EXPECT_EQ(failing.queued(), 0u);
  EXPECT_TRUE(failing.Populate(&blueprint, 0));
}

TEST(GenericPoolUtils, OneDefaultAndOnePoolPerNameForEachType) {
  GenericPool<SceneObject>& fx = GenericPoolUtils::GetPool<SceneObject>("fx");
  EXPECT_EQ(&fx, &GenericPoolUtils::GetPool<SceneObject>("fx"));
  EXPECT_NE(&fx, &GenericPoolUtils::GetPool<SceneObject>("coins"));
  EXPECT_NE(&fx, &GenericPoolUtils::GetPool<SceneObject>());
  EXPECT_EQ(&GenericPoolUtils::GetPool<SceneObject>(), &GenericPoolUtils::GetPool<SceneObject>());
  // The same name under another type is another pool; the casts are there because pointers to
  // unrelated types can't be compared directly.
  EXPECT_NE(static_cast<void*>(&fx), static_cast<void*>(&GenericPoolUtils::GetPool<engine::ParticleSystem>("fx")));

  SceneFixture f;
  SceneObject& o = f.scene.CreateObject("Pooled");
  GenericPoolUtils::Destroy(&o, std::string("fx"));
  EXPECT_EQ(GenericPoolUtils::Instantiate<SceneObject>(std::string("fx")), &o);
  GenericPoolUtils::Destroy(&o, std::string("fx"));
  // Clearing also matters beyond this test: the named pool outlives the scene, and would otherwise
  // keep an entry for an object that goes with the fixture.
  GenericPoolUtils::Clear<SceneObject>(std::string("fx"));
  f.Frames(1);
  EXPECT_EQ(f.scene.Find("Pooled"), nullptr);
  EXPECT_EQ(&fx, &GenericPoolUtils::GetPool<SceneObject>("fx")) << "a cleared pool stays registered";
}

TEST(GenericPoolUsageExample, PopulatesFiveThenTakesOneAndGivesTheHeldOneBack) {
  SceneFixture f;
  auto model = SceneObject::CreatePrototype("Puff");
  engine::ParticleSystem& particle = model->AddComponent<engine::ParticleSystem>();
  SceneObject& holder = f.scene.CreateObject("Sample");
  // Inactive while it is set up, so that the sample has its particle before it is switched on.
  holder.SetActive(false);
  GenericPoolUsageExample& sample = holder.AddComponent<GenericPoolUsageExample>();
  sample.particle = &particle;
  holder.SetActive(true);
  engine::LogCapture log;
  f.Frames(1);
  // Passing true includes inactive objects, which is needed because pooled puffs are hidden. The
  // prototype is not in the scene and is not counted.
  auto puffs = [&] { return f.scene.FindObjectsOfType<engine::ParticleSystem>(true); };
  ASSERT_EQ(puffs().size(), 5u);
  // One line for each populated puff, logged as it passes through the take-back hook.
  EXPECT_EQ(log.Count("OnDestroy"), 5);
  for (auto* p : puffs()) EXPECT_FALSE(p->gameObject().activeSelf());
  sample.Press();
  EXPECT_EQ(log.Count("OnInstantiate"), 1);
  EXPECT_EQ(f.scene.FindObjectsOfType<engine::ParticleSystem>().size(), 1u) << "the one taken is shown";
  // The second press returns the held puff instead of taking another, so none is left showing.
  sample.Press();
  EXPECT_EQ(f.scene.FindObjectsOfType<engine::ParticleSystem>().size(), 0u);
  f.scene.Destroy(holder);
  f.Frames(1);
  EXPECT_TRUE(puffs().empty()) << "the sample clears its pool when it goes";
}
