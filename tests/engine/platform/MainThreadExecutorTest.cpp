/*
 * Checks that work given to MainThreadExecutor, directly or through a Poster from another thread,
 * waits for the scene's next frame and then runs on that scene's thread in the order it was
 * queued.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/platform/MainThreadExecutor.h"
#include "support/SceneFixture.h"

using engine::MainThreadExecutor;

TEST(MainThreadExecutor, ActionsQueuedFromAnotherThreadRunInOrderAtTheNextFrameOnTheScenesThread) {
  SceneFixture f;
  MainThreadExecutor::Poster post = MainThreadExecutor::Of(f.scene).poster();
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  std::thread sdk([&] {
    for (int i = 0; i < 3; ++i)
      post.ExecuteInUpdate([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
  });
  // Joining first means all three posts are done, so the empty check below cannot pass merely
  // because the thread was slow.
  sdk.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs outside a frame";
  f.Frames(1);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(MainThreadExecutor, AnActionQueuedWhileTheQueueRunsWaitsForTheNextFrame) {
  SceneFixture f;
  MainThreadExecutor& executor = MainThreadExecutor::Of(f.scene);
  int second = 0;
  executor.ExecuteInUpdate([&] { executor.ExecuteInUpdate([&] { ++second; }); });
  f.Frames(1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(executor.pendingCount(), 1u);
  f.Frames(1);
  EXPECT_EQ(second, 1);
}

TEST(MainThreadExecutor, APosterOutlivingItsSceneDropsWhatItIsGiven) {
  MainThreadExecutor::Poster post;
  int ran = 0;
  {
    SceneFixture f;
    post = MainThreadExecutor::Of(f.scene).poster();
    post.ExecuteInUpdate([&] { ++ran; });
  }
  // The first action never got a frame before its scene went, and this one comes after it, so the
  // count stays 0 for both.
  post.ExecuteInUpdate([&] { ++ran; });
  EXPECT_EQ(ran, 0);
}
