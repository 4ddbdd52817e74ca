#include "engine/core/SizeClassArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using engine::SizeClassArena;

namespace {
struct Block {
  unsigned char* p;
  size_t size;
  unsigned char fill;
};
}  // namespace

TEST(SizeClassArena, BlocksOfEverySizeAreAlignedAndKeepTheirContents) {
  SizeClassArena arena(size_t{64} << 20);
  struct Case {
    size_t size, alignment;
  };
  const Case cases[] = {{0, 16},    {1, 16},     {16, 16},     {17, 16},     {872, 16},   {1024, 16},
                        {1025, 16}, {2048, 16},  {2049, 16},   {100, 32},    {100, 64},   {1100, 64},
                        {65536, 16}, {65537, 16}, {300000, 16}, {3 << 20, 16}, {24, 8},   {40, 4}};
  std::vector<Block> blocks;
  for (int round = 0; round < 3; ++round)
    for (const Case& c : cases) {
      auto* p = static_cast<unsigned char*>(arena.Allocate(c.size, c.alignment));
      ASSERT_NE(p, nullptr) << c.size;
      EXPECT_TRUE(arena.Owns(p));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.size << " aligned to " << c.alignment;
      const auto fill = static_cast<unsigned char>(blocks.size() + 1);
      std::memset(p, fill, c.size);
      blocks.push_back({p, c.size, fill});
    }
  // Every block still holds what was written to it: none overlaps another.
  for (const Block& b : blocks)
    for (size_t i = 0; i < b.size; ++i) ASSERT_EQ(b.p[i], b.fill) << "block of " << b.size;
  EXPECT_EQ(arena.liveBlocks(), blocks.size());
}

TEST(SizeClassArena, AFreedBlockIsTheNextOfItsSizeAndOthersDoNotTakeIt) {
  SizeClassArena arena(size_t{16} << 20);
  void* keep = arena.Allocate(880, 16);  // stays live so the arena does not start over
  void* manifold = arena.Allocate(880, 16);
  arena.Free(manifold);
  void* body = arena.Allocate(752, 16);
  EXPECT_NE(body, manifold);
  EXPECT_EQ(arena.Allocate(870, 16), manifold) << "same class: the freed block comes back";
  (void)keep;
}

TEST(SizeClassArena, RefusesWhatItCannotServeAndOwnsNothingElse) {
  SizeClassArena arena(size_t{2} << 20);
  EXPECT_EQ(arena.Allocate(64, 128), nullptr);
  EXPECT_EQ(arena.Allocate(SizeClassArena::kMaxBlock + 1, 16), nullptr);
  int local = 0;
  EXPECT_FALSE(arena.Owns(&local));
  // Filling the range: it refuses the block that does not fit, and still serves from free lists.
  std::vector<void*> runs;
  while (void* p = arena.Allocate(SizeClassArena::kRunBytes, 16)) runs.push_back(p);
  EXPECT_EQ(runs.size(), arena.reservedBytes() / SizeClassArena::kRunBytes);
  EXPECT_EQ(arena.Allocate(16, 16), nullptr);
  arena.Free(runs.back());
  EXPECT_EQ(arena.Allocate(SizeClassArena::kRunBytes, 16), runs.back());
}

TEST(SizeClassArena, StartsOverWhenEveryBlockIsFreed) {
  SizeClassArena arena(size_t{64} << 20);
  for (int world = 0; world < 50; ++world) {
    // Each "world" uses a different mix of sizes: only starting over keeps the range from growing.
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) blocks.push_back(arena.Allocate(static_cast<size_t>(16 + (world * 97 + i) % 4000), 16));
    for (int i = 0; i < 4; ++i) blocks.push_back(arena.Allocate(size_t{1} << (16 + (world + i) % 6), 16));
    for (void* p : blocks) ASSERT_NE(p, nullptr) << "world " << world;
    EXPECT_LT(arena.carvedBytes(), size_t{16} << 20);
    for (void* p : blocks) arena.Free(p);
    EXPECT_EQ(arena.liveBlocks(), 0u);
    EXPECT_EQ(arena.carvedBytes(), 0u);
  }
}
