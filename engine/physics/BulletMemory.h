#pragma once
// Where Bullet's memory comes from.
//
// Bullet allocates everything through one process-wide pair of hooks: bodies, shapes, motion
// states, manifolds beyond the dispatcher's pool, the pools themselves, broad-phase proxies and
// every array of the solver and the pair cache. By default each is its own malloc, scattered over
// the heap among the game's objects; at thousands of units a frame then spends much of its time
// on address-translation misses. Installed, the hooks serve Bullet from one arena on large pages
// instead (engine/core/SizeClassArena.h). The simulation is the same to the bit: only where the
// objects lie changes.
//
// Under AddressSanitizer nothing is installed, so its checks still see every Bullet object.
// Internal to the physics world.

#include <cstddef>

namespace engine::detail {

/// Points Bullet's allocation hooks at the arena, once per process; later calls do nothing. Safe
/// to call when Bullet objects already exist: blocks allocated before go back where they came from.
void InstallBulletMemory();

/// Whether the hooks are installed (false under AddressSanitizer, or before the first install).
bool BulletMemoryInstalled();

/// Blocks the arena holds for Bullet now, and how far into its range it has carved (0, 0 when
/// not installed): a long run of worlds built and torn down must not make these grow.
size_t BulletMemoryLiveBlocks();
size_t BulletMemoryCarvedBytes();

}  // namespace engine::detail
