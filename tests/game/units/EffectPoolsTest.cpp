// Fight effects are taken from a pool per template and given back when their time is up.

#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "game/units/EffectPools.h"
#include "support/SceneFixture.h"

using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vec3;

namespace {
/// A one-shot burst of ten, half a second long, that plays when it is made.
ParticleSystem& Burst(SceneObject& prototype) {
  // The rate is zero, so particles come from the burst alone and their number is exactly 10. With
  // no start speed they stay where they appear, which the position check in the first test relies
  // on.
  ParticleSystem& burst = prototype.AddComponent<ParticleSystem>();
  burst.looping = false;
  burst.duration = 0.5f;
  burst.rateOverTime = 0.0f;
  burst.startSpeed = {0.0f, 0.0f};
  burst.bursts = {engine::ParticleBurst{}};
  burst.bursts[0].count = 10;
  return burst;
}

// Idle copies are missing from this list, so its size is the number of effects on show.
std::vector<ParticleSystem*> Shown(engine::Scene& scene) { return scene.FindObjectsOfType<ParticleSystem>(true); }
}  // namespace

TEST(EffectPools, AnEffectGoesBackWhenItsTimeIsUpAndComesOutAgainAsANewCopyWould) {
  SceneFixture f;
  auto prototype = SceneObject::CreatePrototype("CoinPop");
  ParticleSystem& model = Burst(*prototype);
  EffectPools& pools = EffectPools::Of(f.scene);
  const engine::Quat facing = engine::EulerToQuat({0, 90, 0});

  // The last argument stretches the showing time: 0.5 s x 1 = 0.5 s here, and 0.5 s x 2 = 1 s in
  // the second call.
  pools.Show(model, {1, 0, 0}, facing, false, 1.0f);
  ASSERT_EQ(Shown(f.scene).size(), 1u);
  const engine::Ref<SceneObject> copy = &Shown(f.scene)[0]->gameObject();
  // Counted while the first copy exists. The same number after the next Show proves that the copy
  // was reused and none was added.
  const size_t objects = f.scene.objectCount();
  f.Simulate(0.3f);
  EXPECT_EQ(Shown(f.scene).size(), 1u) << "still showing";
  f.Simulate(0.2f);
  ASSERT_TRUE(copy) << "given back, not destroyed";
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(Shown(f.scene).empty()) << "an idle copy is no part of the scene's content";
  EXPECT_EQ(pools.Idle(model), 1u);

  // Elsewhere, asked to play: the same object, emptied, at its new place, with a new burst.
  pools.Show(model, {5, 0, 2}, engine::kIdentityRotation, true, 2.0f);
  EXPECT_EQ(f.scene.objectCount(), objects) << "nothing new was made";
  EXPECT_EQ(pools.Idle(model), 0u);
  ASSERT_EQ(Shown(f.scene).size(), 1u);
  ParticleSystem& again = *Shown(f.scene)[0];
  EXPECT_EQ(&again.gameObject(), copy.get());
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_FALSE(copy->hidden());
  EXPECT_TRUE(again.isPlaying());
  EXPECT_EQ(again.particleCount(), 10);
  // A particle left from the first showing at (1, 0, 0) would be about 4.5 away from the new
  // place, so this shows that the copy was emptied before it played again.
  for (const ParticleSystem::Particle& p : again.particles()) EXPECT_LT(glm::length(p.position - Vec3{5, 0, 2}), 0.5f);
  f.Simulate(0.5f);
  EXPECT_TRUE(copy->activeSelf()) << "twice its duration this time";
  f.Simulate(0.5f);
  EXPECT_FALSE(copy->activeSelf());

  // Two at once need two copies; both come back.
  pools.Show(model, {0, 0, 0}, facing, false, 1.0f);
  pools.Show(model, {0, 0, 1}, facing, false, 1.0f);
  EXPECT_EQ(Shown(f.scene).size(), 2u);
  f.Simulate(0.5f);
  EXPECT_EQ(pools.Idle(model), 2u);
}

TEST(EffectPools, ACopyDestroyedWhileShowingIsForgottenAndIdleCopiesOutliveAnUnload) {
  SceneFixture f;
  auto prototype = SceneObject::CreatePrototype("TakeDamage");
  ParticleSystem& model = Burst(*prototype);
  EffectPools& pools = EffectPools::Of(f.scene);
  pools.Show(model, {0, 0, 0}, engine::kIdentityRotation, true, 1.0f);
  f.Simulate(0.5f);
  ASSERT_EQ(pools.Idle(model), 1u);
  // One copy is idle, so the first call takes it and the second has to make another. Both are on
  // show when the scene is unloaded and are destroyed with it.
  pools.Show(model, {0, 0, 0}, engine::kIdentityRotation, true, 1.0f);
  pools.Show(model, {0, 0, 0}, engine::kIdentityRotation, true, 1.0f);
  f.scene.UnloadAll();
  f.Frames(1);
  EXPECT_TRUE(Shown(f.scene).empty()) << "the stage's effects go with it";
  // This is when the two would have been given back. The pool must drop them without touching the
  // destroyed objects, and the idle count stays 0.
  f.Simulate(0.5f);
  EXPECT_EQ(pools.Idle(model), 0u) << "destroyed copies never come back";
  pools.Show(model, {0, 0, 0}, engine::kIdentityRotation, true, 1.0f);
  EXPECT_EQ(Shown(f.scene).size(), 1u) << "a new one is made";
  f.Simulate(0.5f);
  // Now the copy is idle when the unload comes, which is the difference from the first unload: the
  // pool keeps it for the next stage.
  f.scene.UnloadAll();
  f.Frames(1);
  EXPECT_EQ(pools.Idle(model), 1u) << "an idle copy is the pool's and stays";
}

// Emptying the particles does not reset the other components of a template, so such a copy is
// never kept for reuse. It is destroyed when its time is up, the object count falls back to what
// it was and the pool stays empty.
TEST(EffectPools, ATemplateCarryingMoreThanParticlesIsCopiedAndDestroyedAsBefore) {
  SceneFixture f;
  auto prototype = SceneObject::CreatePrototype("Explosion");
  ParticleSystem& model = Burst(*prototype);
  prototype->AddComponent<engine::TrailRenderer>();  // a trail would keep its old points
  EffectPools& pools = EffectPools::Of(f.scene);
  const size_t objects = f.scene.objectCount();
  pools.Show(model, {0, 0, 0}, engine::kIdentityRotation, true, 1.0f);
  ASSERT_EQ(Shown(f.scene).size(), 1u);
  const engine::Ref<SceneObject> copy = &Shown(f.scene)[0]->gameObject();
  f.Simulate(0.5f);
  EXPECT_FALSE(copy);
  EXPECT_EQ(f.scene.objectCount(), objects);
  EXPECT_EQ(pools.Idle(model), 0u);
}
