#include "engine/core/SizeClassArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using engine::SizeClassArena;

TEST(SizeClassArena, BlocksOfEverySizeAreAlignedAndKeepTheirContents) {
  SizeClassArena arena(size_t{64} << 20);
  struct Block {
    unsigned char* p;
    size_t size;
    unsigned char fill;
  };
  // Around the class edges (16-byte steps to 1 KB, four per doubling above), the sizes Bullet
  // asks for most (872-byte manifolds), large arrays, and one block big enough to be released.
  const size_t sizes[] = {0, 1, 15, 16, 17, 872, 1024, 1025, 1280, 1281, 2048, 2049, 65536, 65537, 300000, 3 << 20};
  std::vector<Block> blocks;
  for (int round = 0; round < 3; ++round)
    for (size_t size : sizes)
      for (size_t alignment : {size_t{4}, size_t{16}}) {
        auto* p = static_cast<unsigned char*>(arena.Allocate(size, alignment));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(arena.Owns(p));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % SizeClassArena::kAlignment, 0u) << size;
        const auto fill = static_cast<unsigned char>(blocks.size() + 1);
        std::memset(p, fill, size);
        blocks.push_back({p, size, fill});
      }
  // Every block still holds what was written to it: none overlaps another or a block's header.
  for (const Block& b : blocks)
    for (size_t i = 0; i < b.size; ++i) ASSERT_EQ(b.p[i], b.fill) << "block of " << b.size;
  EXPECT_EQ(arena.liveBlocks(), blocks.size());
}

TEST(SizeClassArena, AFreedBlockIsTheNextOfItsClassAndOthersDoNotTakeIt) {
  SizeClassArena arena(size_t{16} << 20);
  void* keep = arena.Allocate(880, 16);  // stays live so the arena does not start over
  void* manifold = arena.Allocate(880, 16);
  arena.Free(manifold);
  EXPECT_NE(arena.Allocate(752, 16), manifold);
  EXPECT_EQ(arena.Allocate(870, 16), manifold) << "same class: the freed block comes back";
  // A large block hands its pages back when freed and is whole again when reused.
  auto* big = static_cast<unsigned char*>(arena.Allocate(size_t{1} << 20, 16));
  std::memset(big, 7, size_t{1} << 20);
  arena.Free(big);
  auto* again = static_cast<unsigned char*>(arena.Allocate(size_t{1} << 20, 16));
  EXPECT_EQ(again, big);
  std::memset(again, 9, size_t{1} << 20);
  EXPECT_EQ(again[(size_t{1} << 20) - 1], 9);
  (void)keep;
}

TEST(SizeClassArena, RefusesWhatItCannotServeAndOwnsNothingElse) {
  SizeClassArena arena(size_t{2} << 20);
  EXPECT_EQ(arena.Allocate(64, 32), nullptr);
  EXPECT_EQ(arena.Allocate(SizeClassArena::kMaxBlock + 1, 16), nullptr);
  int local = 0;
  EXPECT_FALSE(arena.Owns(&local));
  // Filling the range: it refuses the block that does not fit, and still serves from free lists.
  std::vector<void*> blocks;
  while (void* p = arena.Allocate(4000, 16)) blocks.push_back(p);
  EXPECT_GT(blocks.size(), 400u);
  EXPECT_LE(arena.carvedBytes(), arena.reservedBytes());
  EXPECT_EQ(arena.Allocate(4000, 16), nullptr);
  arena.Free(blocks.back());
  EXPECT_EQ(arena.Allocate(4000, 16), blocks.back());
}

TEST(SizeClassArena, StartsOverWhenEveryBlockIsFreed) {
  SizeClassArena arena(size_t{64} << 20);
  void* first = nullptr;
  for (int world = 0; world < 50; ++world) {
    // Each "world" uses a different mix of sizes: only starting over keeps the range from growing.
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) blocks.push_back(arena.Allocate(static_cast<size_t>(16 + (world * 97 + i) % 4000), 16));
    for (int i = 0; i < 4; ++i) blocks.push_back(arena.Allocate(size_t{1} << (16 + (world + i) % 6), 16));
    for (void* p : blocks) ASSERT_NE(p, nullptr) << "world " << world;
    if (!first) first = blocks.front();
    EXPECT_EQ(blocks.front(), first) << "world " << world;
    EXPECT_LT(arena.carvedBytes(), size_t{16} << 20);
    for (void* p : blocks) arena.Free(p);
    EXPECT_EQ(arena.liveBlocks(), 0u);
    EXPECT_EQ(arena.carvedBytes(), 0u);
  }
}
