#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "PhysicsFixture.h"

namespace {
/// A small stage: a ground and a packed crowd that touches it and itself, so Bullet makes
/// bodies, shapes, proxies, algorithms, manifolds and solver rows.
void PlayOneWorld(int units) {
  PhysicsFixture f;
  f.Ground();
  for (int i = 0; i < units; ++i) f.Unit("u", {(i % 20) * 0.28f - 2.8f, 0.36f, (i / 20) * 0.28f - 2.8f});
  f.Frames(20);
  EXPECT_GT(engine::detail::BulletMemoryLiveBlocks(), 0u) << "the world's objects come from the arena";
}
}  // namespace

TEST(BulletMemory, WorldAfterWorldReusesTheSameMemory) {
  engine::detail::InstallBulletMemory();
  if (!engine::detail::BulletMemoryInstalled()) GTEST_SKIP() << "Bullet keeps its own allocator in this build";
  // The first two worlds may leave scratch that lives as long as the thread; after them, a world
  // of either size leaves nothing behind and carves nothing new.
  PlayOneWorld(150);
  PlayOneWorld(400);
  const size_t live = engine::detail::BulletMemoryLiveBlocks();
  const size_t carved = engine::detail::BulletMemoryCarvedBytes();  // none when nothing outlives a world
  for (int world = 0; world < 40; ++world) {
    PlayOneWorld(world % 3 ? 400 : 150);
    EXPECT_EQ(engine::detail::BulletMemoryLiveBlocks(), live) << "world " << world;
    EXPECT_EQ(engine::detail::BulletMemoryCarvedBytes(), carved) << "world " << world;
  }
}

TEST(BulletMemory, BlocksTheArenaRefusesComeFromTheHeapAndGoBackThere) {
  engine::detail::InstallBulletMemory();
  // Bullet asks for 16-byte alignment; a wider one is refused by the arena and must still work.
  for (int alignment : {16, 128, 4096}) {
    void* p = btAlignedAlloc(1000, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(alignment), 0u);
    static_cast<char*>(p)[999] = 1;
    btAlignedFree(p);
  }
  btAlignedFree(nullptr);
}
