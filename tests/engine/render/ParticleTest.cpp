/*
 * Checks when a particle system emits, how long its particles live and how they move, by stepping
 * a SceneFixture scene in fixed 0.02 s frames and reading back counts and play state. MakeSystem
 * builds each system on a sleeping object, so settings are in place before it wakes. Tests that
 * need a burst at an exact time create the system idle, set the fields, then call Play, which
 * starts the clock.
 */
#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
/// A system on an object that wakes (and plays on awake, if asked) once `configure` has set it up.
template <class Configure>
ParticleSystem& MakeSystem(SceneFixture& f, bool playOnAwake, Configure configure) {
  SceneObject& o = f.scene.CreateObject("fx");
  // The object sleeps while the component is added. Otherwise playOnAwake could take effect before
  // configure has run.
  o.SetActive(false);
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.playOnAwake = playOnAwake;
  // Equal ends of the range make each lifetime exactly 1 s, and a zero rate leaves bursts and Emit
  // as the sources of particles, so counts are exact.
  ps.startLifetime = {1.0f, 1.0f};
  ps.rateOverTime = 0.0f;
  configure(ps);
  o.SetActive(true);
  return ps;
}
ParticleSystem& MakeSystem(SceneFixture& f, bool playOnAwake = true) {
  return MakeSystem(f, playOnAwake, [](ParticleSystem&) {});
}
}  // namespace

TEST(ParticleSystem, BurstParticlesLiveExactlyTheirLifetime) {
  SceneFixture f(0.02f);
  ParticleSystem& ps = MakeSystem(f, false);
  // 0.99 s falls between two frame times, 0.98 and 1.00, so rounding in the summed steps cannot
  // decide which frame the particles die in.
  ps.startLifetime = {0.99f, 0.99f};
  ps.looping = false;
  ps.duration = 0.5f;
  ps.bursts = {{0.0f, 12}};
  ps.Play();
  EXPECT_EQ(ps.particleCount(), 12) << "a burst at time 0 shows in the frame Play is called";
  f.Frames(49);  // 0.98 s
  EXPECT_EQ(ps.particleCount(), 12);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_FALSE(ps.isEmitting()) << "past its 0.5 s duration";
  f.Frames(1);  // 1.00 s, past the 0.99 s lifetime
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying()) << "not looping, and its last particle is gone";
  EXPECT_TRUE(ps.isStopped());
}

TEST(ParticleSystem, EmitsForItsMainDurationThenStopsUnlessLooping) {
  struct Case {
    bool looping;
    float seconds;
    int expectedEmitted;
    bool emitting;
  } cases[] = {
      {false, 1.0f, 20, true}, {false, 3.0f, 40, false}, {true, 3.0f, 60, true},
  };
  for (const Case& c : cases) {
    SceneFixture f(0.02f);
    ParticleSystem& ps = MakeSystem(f, true, [&](ParticleSystem& p) {
      p.looping = c.looping;
      // At 20 per second, 1 s gives 20 particles. After 3 s the 2 s duration caps a single run at
      // 40, while looping reaches 60. The long lifetime and high maximum keep deaths and the cap
      // out of the count.
      p.duration = 2.0f;
      p.rateOverTime = 20.0f;
      p.startLifetime = {100.0f, 100.0f};  // count what was emitted
      p.maxParticles = 1000;
    });
    f.Simulate(c.seconds);
    EXPECT_NEAR(ps.particleCount(), c.expectedEmitted, 1) << "looping " << c.looping << " after " << c.seconds << " s";
    EXPECT_EQ(ps.isEmitting(), c.emitting);
    EXPECT_TRUE(ps.isPlaying()) << "particles are still alive";
  }
}

TEST(ParticleSystem, BurstsRepeatEveryLoopAndStopLetsParticlesDieOut) {
  SceneFixture f(0.02f);
  ParticleSystem& ps = MakeSystem(f, false);
  ps.duration = 1.0f;
  ps.looping = true;
  ps.startLifetime = {0.5f, 0.5f};
  ps.bursts = {{0.2f, 5}};
  ps.Play();
  EXPECT_EQ(ps.particleCount(), 0);
  f.Simulate(0.3f);
  EXPECT_EQ(ps.particleCount(), 5);
  f.Simulate(1.0f);  // 1.3 s: the second cycle's burst at 1.2 s, the first one's died at 0.7 s
  EXPECT_EQ(ps.particleCount(), 5);
  ps.Stop();
  EXPECT_FALSE(ps.isEmitting());
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 5) << "stopping keeps live particles";
  // Runs from 1.3 s to 2.3 s, past the 2.2 s at which a third burst would have fired and still
  // been alive.
  f.Simulate(1.0f);
  EXPECT_EQ(ps.particleCount(), 0) << "and no burst fires once stopped";
  ps.Play();
  f.Simulate(0.3f);
  ps.Stop(true);
  EXPECT_EQ(ps.particleCount(), 0) << "stopping with clear removes them at once";
}

TEST(ParticleSystem, PlaysOnAwakeOnlyWhenAskedAndMovesUnderGravity) {
  SceneFixture f(0.02f);
  ParticleSystem& idle = MakeSystem(f, false);
  EXPECT_FALSE(idle.isPlaying());
  ParticleSystem& awake = MakeSystem(f, true);
  EXPECT_TRUE(awake.isPlaying());
  EXPECT_TRUE(awake.isEmitting());

  // No speed and no radius: the particle starts at the object at rest, so gravity alone moves it.
  idle.startSpeed = {0.0f, 0.0f};
  idle.gravityModifier = 1.0f;
  idle.radius = 0.0f;
  idle.Emit(1);
  EXPECT_FALSE(idle.isPlaying()) << "Emit does not start the system";
  // Stepping adds up to 9.81 * 0.02^2 * (25 * 26 / 2) = 1.275 against the exact 1.226, which the
  // 0.07 tolerance allows.
  f.Simulate(0.5f);
  ASSERT_EQ(idle.particleCount(), 1);
  // Semi-implicit Euler over 25 steps: close to the exact fall of g t^2 / 2.
  EXPECT_NEAR(idle.WorldPosition(idle.particles()[0]).y, -0.5f * 9.81f * 0.25f, 0.07f);
  const ParticleSystem::Particle& p = idle.particles()[0];
  EXPECT_NEAR(idle.ColorOf(p).a, 0.5f, 0.02f) << "half its life: halfway from start to end colour";
}
