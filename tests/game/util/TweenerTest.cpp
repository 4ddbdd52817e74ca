#include <stdexcept>

#include <gtest/gtest.h>

#include "game/util/AsyncHelper.h"
#include "game/util/Easing.h"
#include "game/util/Tweener.h"
#include "tests/support/SceneFixture.h"

using Utils::EaseType;
using Utils::Tweener;

namespace {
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
  f.tweener->MoveAlong(f.moved->transform(), {0, 0, 5}, 1.0f, 2.0f, EaseType::Linear, [&] { ++calls; });
  EXPECT_FLOAT_EQ(f.moved->transform().position().z, 0.0f) << "the first step is at t = 0";
  f.Frames(4);
  EXPECT_NEAR(f.moved->transform().position().z, 1.0f, 1e-4f);
  f.Frames(4);
  EXPECT_NEAR(f.moved->transform().position().z, 2.0f, 1e-4f);
  EXPECT_EQ(calls, 0) << "the loop runs while t does not exceed the duration";
  f.Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(f.moved->transform().position().z, 2.0f, 1e-4f);
}

TEST(Tweener, MoveAlongEasesTheDistanceNotTheTime) {
  TweenFixture f;
  f.tweener->MoveAlong(f.moved->transform(), {1, 0, 0}, 1.0f, 0.5f, EaseType::Cubic);
  f.Frames(8);  // t = 1: the unscaled distance 0.5 is the curve's argument
  EXPECT_NEAR(f.moved->transform().position().x, Utils::Easing::Cubic(0.5f), 1e-4f);
}

TEST(Tweener, ScalePopStartsFromBothFactorsAndEndsExactlyOnTheScale) {
  TweenFixture f;
  f.moved->transform().SetLocalScale({2, 2, 2});
  f.tweener->ScalePop(f.moved->transform(), 0.5f, 0.5f, EaseType::Cubic);
  EXPECT_NEAR(f.moved->transform().localScale().x, 2.0f * 0.5f * Utils::Easing::Cubic(0.5f), 1e-5f);
  f.Frames(5);
  EXPECT_EQ(f.moved->transform().localScale(), (engine::Vec3{2, 2, 2}));
}

TEST(Tweener, MoveFromToFollowsExpoInWhateverTheTypeAndCallsBackAfterTheDuration) {
  TweenFixture f;
  int calls = 0;
  engine::Component& owner = *f.tweener;
  owner.StartSequence(Tweener::MoveFromTo(f.moved->transform(), {10, 0, 0}, 1.0f, EaseType::CircInOut, [&] { ++calls; }));
  f.Frames(4);  // the step at t = 0.5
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
  f.Frames(12);
  EXPECT_EQ(calls, 0);
}

TEST(AsyncHelper, WaitAndDoWaitsScaledGameTimeAndCallsOnce) {
  TweenFixture f;
  f.scene.time().timeScale = 0.5f;
  int calls = 0;
  f.tweener->StartSequence(AsyncHelper::WaitAndDoCouroutine([&] { ++calls; }, 0.5f));
  f.Frames(7);  // 0.4375 s of game time
  EXPECT_EQ(calls, 0);
  f.Frames(1);
  EXPECT_EQ(calls, 1);
  f.Frames(20);
  EXPECT_EQ(calls, 1);
  f.tweener->StartSequence(Utils::AsyncHelper::WaitAndDoCouroutine([&] { ++calls; }, 0.0f));
  EXPECT_EQ(calls, 1) << "never before the next frame";
  f.Frames(1);
  EXPECT_EQ(calls, 2);
}

TEST(AsyncHelper, WaitAndDoAsyncKeepsAnErrorInItsTask) {
  std::future<void> failing = AsyncHelper::WaitAndDoAsync([] { throw std::runtime_error("boom"); }, 0);
  EXPECT_THROW(failing.get(), std::runtime_error);
  int calls = 0;
  Utils::AsyncHelper::WaitAndDoAsync([&] { ++calls; }, 0).get();
  EXPECT_EQ(calls, 1);
}
