#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "engine/core/SizeClassArena.h"

#if defined(__SANITIZE_ADDRESS__)
#define HORDEWAY_BULLET_ARENA 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDEWAY_BULLET_ARENA 0
#endif
#endif
#ifndef HORDEWAY_BULLET_ARENA
#define HORDEWAY_BULLET_ARENA 1
#endif

namespace engine::detail {

namespace {
// Address space only: a 5000-unit stage carves a few tens of MB of it.
constexpr size_t kReserve = size_t{1} << 30;

std::atomic<bool> installed{false};

/// Process-wide because Bullet's hooks are; never destroyed, so blocks freed while the program
/// exits (static Bullet objects, worlds owned by other statics) still find their arena.
SizeClassArena& Arena() {
  static SizeClassArena* arena = new SizeClassArena(kReserve);
  return *arena;
}

// Blocks the arena cannot serve, and blocks Bullet made before the hooks were installed, are laid
// out as Bullet's own default lays them: the malloc'd address kept just before the aligned block.
void* FallbackAllocate(size_t size, int alignment) {
  const auto align = static_cast<size_t>(alignment);
  char* real = static_cast<char*>(std::malloc(size + sizeof(void*) + align - 1));
  if (!real) return nullptr;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(real) + sizeof(void*) + align - 1) & ~(uintptr_t{align} - 1);
  void** block = reinterpret_cast<void**>(at);
  block[-1] = real;
  return block;
}
void FallbackFree(void* p) { std::free(static_cast<void**>(p)[-1]); }

// Unused where nothing is installed (under AddressSanitizer).
[[maybe_unused]] void* BulletAllocate(size_t size, int alignment) {
  if (void* p = Arena().Allocate(size, static_cast<size_t>(alignment))) return p;
  return FallbackAllocate(size, alignment);
}
[[maybe_unused]] void BulletFree(void* p) {
  if (!p) return;
  if (Arena().Owns(p))
    Arena().Free(p);
  else
    FallbackFree(p);
}
}  // namespace

void InstallBulletMemory() {
#if HORDEWAY_BULLET_ARENA
  static std::once_flag once;
  std::call_once(once, [] {
    Arena();
    btAlignedAllocSetCustomAligned(BulletAllocate, BulletFree);
    installed = true;
  });
#endif
}

bool BulletMemoryInstalled() { return installed; }

size_t BulletMemoryLiveBlocks() { return installed ? Arena().liveBlocks() : 0; }
size_t BulletMemoryCarvedBytes() { return installed ? Arena().carvedBytes() : 0; }

}  // namespace engine::detail
