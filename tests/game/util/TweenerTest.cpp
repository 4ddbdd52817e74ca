/*
 * Steps tweens and delayed calls frame by frame and checks positions and callback counts at exact
 * times. Tweens run as sequences on a component, so they advance only while the fixture runs
 * frames. A move draws its first step at t = 0, keeps going while t is within the duration, and
 * calls back on the frame after. The AsyncHelper tests set scaled game time against real time by
 * changing the scene's time scale.
 */
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "game/util/AsyncHelper.h"
#include "game/util/Easing.h"
#include "game/util/Tweener.h"
#include "tests/support/SceneFixture.h"

using Utils::EaseType;
using Utils::Tweener;

namespace {
// A scene with a Tweener and an object to move, both owned by the scene. At 0.125 s a frame, eight
// frames are exactly one second, so tests can land on a boundary without rounding.
struct TweenFixture : SceneFixture {
  TweenFixture() : SceneFixture(0.125f) {  // exact in binary: elapsed times add up exactly
    tweener = &scene.CreateObject("Tweener").AddComponent<Tweener>();
    moved = &scene.CreateObject("moved");
    Frames(1);  // tweens start inside a running game, where the frame time is known
  }
  Tweener* tweener;
  engine::SceneObject* moved;
};
}  // namespace

TEST(Tweener, RegistersTheLastOneCreated) {
  TweenFixture f;
  EXPECT_EQ(Tweener::Instance.get(), f.tweener);
  Tweener& second = f.scene.CreateObject("second").AddComponent<Tweener>();
  EXPECT_EQ(Tweener::Instance.get(), &second);
}

TEST(Tweener, MoveAlongCoversTheDistanceEvenlyWhenLinearAndThenCallsBack) {
  TweenFixture f;
  int calls = 0;
  // Duration 1 s, distance 2. The direction has length 5 yet the object travels 2, so its length
  // does not count.
  f.tweener->MoveAlong(f.moved->transform(), {0, 0, 5}, 1.0f, 2.0f, EaseType::Linear, [&] { ++calls; });
  EXPECT_FLOAT_EQ(f.moved->transform().position().z, 0.0f) << "the first step is at t = 0";
  f.Frames(4);
  EXPECT_NEAR(f.moved->transform().position().z, 1.0f, 1e-4f);
  f.Frames(4);
  EXPECT_NEAR(f.moved->transform().position().z, 2.0f, 1e-4f);
  EXPECT_EQ(calls, 0) << "the loop runs while t does not exceed the duration";
  // The ninth frame is t = 1.125, the first past the duration: it calls back and moves nothing.
  f.Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(f.moved->transform().position().z, 2.0f, 1e-4f);
}

TEST(Tweener, MoveAlongEasesTheDistanceNotTheTime) {
  TweenFixture f;
  f.tweener->MoveAlong(f.moved->transform(), {1, 0, 0}, 1.0f, 0.5f, EaseType::Cubic);
  f.Frames(8);  // t = 1: the unscaled distance 0.5 is the curve's argument
  // The curve gets the distance covered: Cubic(0.5) = 0.875, further than the 0.5 asked for.
  // Easing the time instead would give 0.5 * Cubic(1) = 0.5.
  EXPECT_NEAR(f.moved->transform().position().x, Utils::Easing::Cubic(0.5f), 1e-4f);
}

TEST(Tweener, ScalePopStartsFromBothFactorsAndEndsExactlyOnTheScale) {
  TweenFixture f;
  f.moved->transform().SetLocalScale({2, 2, 2});
  f.tweener->ScalePop(f.moved->transform(), 0.5f, 0.5f, EaseType::Cubic);
  // Already applied by the call itself, before a frame runs: 2 * 0.5 * 0.875 = 0.875.
  EXPECT_NEAR(f.moved->transform().localScale().x, 2.0f * 0.5f * Utils::Easing::Cubic(0.5f), 1e-5f);
  // Five frames are 0.625 s, past the half second, so the original scale is back. The comparison
  // is exact, so repeated pops can't make the scale creep.
  f.Frames(5);
  EXPECT_EQ(f.moved->transform().localScale(), (engine::Vec3{2, 2, 2}));
}

TEST(Tweener, MoveFromToFollowsExpoInWhateverTheTypeAndCallsBackAfterTheDuration) {
  TweenFixture f;
  int calls = 0;
  engine::Component& owner = *f.tweener;
  // MoveFromTo gives back a sequence and a component has to start it, unlike MoveAlong, which
  // starts its own.
  owner.StartSequence(Tweener::MoveFromTo(f.moved->transform(), {10, 0, 0}, 1.0f, EaseType::CircInOut, [&] { ++calls; }));
  f.Frames(4);  // the step at t = 0.5
  // 10 / 32 = 0.3125, although CircInOut was asked for.
  EXPECT_NEAR(f.moved->transform().position().x, 10.0f * Utils::Easing::ExpoIn(0.5f), 1e-4f);
  f.Frames(4);
  EXPECT_EQ(calls, 0);
  const float lastDrawn = f.moved->transform().position().x;
  f.Frames(1);
  EXPECT_EQ(calls, 1) << "on the first frame after the duration has passed";
  EXPECT_EQ(f.moved->transform().position().x, lastDrawn) << "nothing snaps the move to its end";
}

TEST(Tweener, ATweenWhoseTransformIsDestroyedEnds) {
  TweenFixture f;
  int calls = 0;
  f.tweener->MoveAlong(f.moved->transform(), {1, 0, 0}, 1.0f, 1.0f, EaseType::Linear, [&] { ++calls; });
  f.scene.Destroy(*f.moved);
  // Twelve frames are 1.5 s, well past the duration, so a callback that was merely late would show
  // up here.
  f.Frames(12);
  EXPECT_EQ(calls, 0);
}

TEST(AsyncHelper, WaitAndDoWaitsScaledGameTimeAndCallsOnce) {
  TweenFixture f;
  f.scene.time().timeScale = 0.5f;
  int calls = 0;
  f.tweener->StartSequence(AsyncHelper::WaitAndDoCouroutine([&] { ++calls; }, 0.5f));
  // At half speed a frame adds 0.0625 s of game time, so the 0.5 s delay takes eight frames
  // instead of four.
  f.Frames(7);  // 0.4375 s of game time
  EXPECT_EQ(calls, 0);
  f.Frames(1);
  EXPECT_EQ(calls, 1);
  // More frames show that the call is not repeated.
  f.Frames(20);
  EXPECT_EQ(calls, 1);
  f.tweener->StartSequence(Utils::AsyncHelper::WaitAndDoCouroutine([&] { ++calls; }, 0.0f));
  EXPECT_EQ(calls, 1) << "never before the next frame";
  f.Frames(1);
  EXPECT_EQ(calls, 2);
}

TEST(AsyncHelper, WaitAndDoAsyncCallsOnTheMainThreadInTheFrameItsRealTimeDelayEndsAndKeepsAnError) {
  TweenFixture f;  // 0.125 s frames
  f.scene.time().timeScale = 0.0f;  // real time runs on while the game is paused
  int calls = 0;
  std::thread::id calledOn;
  int64_t calledIn = 0;
  // The delay is in milliseconds and follows the frames' unscaled time, so 300 ms ends within the
  // third frame of 125 ms.
  std::future<void> task = AsyncHelper::WaitAndDoAsync(
      f.scene,
      [&] {
        ++calls;
        calledOn = std::this_thread::get_id();
        calledIn = f.scene.time().frameCount;
      },
      300);
  const int64_t started = f.scene.time().frameCount;
  f.Frames(2);  // 0.25 s
  EXPECT_EQ(calls, 0);
  // Polled with a zero wait: the task completes from a frame on this same thread, so blocking here
  // would never return.
  EXPECT_EQ(task.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  f.Frames(1);  // 0.375 s
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(calledOn, std::this_thread::get_id());
  EXPECT_EQ(calledIn, started + 3);
  ASSERT_EQ(task.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // Would rethrow if the callback had failed.
  task.get();
  f.Frames(5);
  EXPECT_EQ(calls, 1);

  // No delay: still in a frame, never inside the call. A failure stays in the task.
  std::future<void> failing = Utils::AsyncHelper::WaitAndDoAsync(f.scene, [] { throw std::runtime_error("boom"); }, 0);
  EXPECT_EQ(failing.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  f.Frames(1);
  // The frame itself runs through undisturbed; the exception comes out when the future is read.
  EXPECT_THROW(failing.get(), std::runtime_error);
}
