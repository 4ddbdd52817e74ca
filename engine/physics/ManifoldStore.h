#pragma once
// Where the capsule-and-box pairs keep their contact manifolds: one slot for each place in the
// pair cache's list, so that the narrow phase, which walks that list from the front, reads the
// manifolds in the order they lie in memory. Bullet gives each manifold a block of its own, and
// in a level where units spawn and die all the time the manifolds of neighbouring pairs end up
// megabytes apart, each one a trip to main memory. A pair cache fills the gap a pair leaves with
// its last pair, so a pair moves now and then; its manifold moves with it (the dispatcher's walk
// does that), which changes where the manifold lies and nothing else: nothing in Bullet or the
// engine finds a manifold by its address but its one owner and the dispatcher's list.
// Internal to the physics world.

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail {

class ManifoldStore {
 public:
  /// From one slot to the next: a manifold rounded up to whole cache lines.
  static constexpr size_t kSlotBytes = (sizeof(btPersistentManifold) + 63) / 64 * 64;
  /// Slots are made in stretches of this many (about 1.75 MB), as the pair list first grows to them.
  static constexpr int kStretchSlots = 2048;

  ManifoldStore() = default;
  ManifoldStore(const ManifoldStore&) = delete;
  ManifoldStore& operator=(const ManifoldStore&) = delete;
  ~ManifoldStore();

  /// The slot for the pair at `place` in the list (its stretch made if it is the first there).
  void* Slot(int place);
  /// The slot for `place` if its stretch has been made, else null; never allocates.
  void* SlotIfMade(int place) const {
    const auto stretch = static_cast<size_t>(place / kStretchSlots);
    return stretch < stretches_.size() ? stretches_[stretch].memory + static_cast<size_t>(place % kStretchSlots) * kSlotBytes
                                       : nullptr;
  }
  bool Occupied(int place) const {
    const auto stretch = static_cast<size_t>(place / kStretchSlots);
    return stretch < stretches_.size() && stretches_[stretch].occupied[static_cast<size_t>(place % kStretchSlots)];
  }
  /// Marks the slot of `place` as holding a manifold, or no longer.
  void Fill(int place);
  void Empty(int place);
  /// The place whose slot holds `at`, or -1 for memory outside the store.
  int PlaceOf(const void* at) const;
  /// Manifolds held now.
  int live() const { return live_; }

 private:
  struct Stretch {
    void* block = nullptr;   // as allocated
    char* memory = nullptr;  // its first slot, on a cache line
    std::vector<bool> occupied;
  };
  std::vector<Stretch> stretches_;
  int live_ = 0;
};

}  // namespace engine::detail
