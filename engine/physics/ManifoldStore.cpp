/*
 * Hands out slots by place from stretches that are only added at the end and freed with the store,
 * so a slot's address holds while the store grows. Slot provides memory alone; Fill and Empty keep
 * the occupied flags and the live count in step.
 */
#include "engine/physics/ManifoldStore.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cassert>
#include <utility>

namespace engine::detail {

ManifoldStore::~ManifoldStore() {
  for (Stretch& stretch : stretches_) btAlignedFree(stretch.block);
}

void* ManifoldStore::Slot(int place) {
  assert(place >= 0);
  // Place 5000 in an empty store makes three stretches, since 5000 / 2048 is 2.
  while (static_cast<size_t>(place / kStretchSlots) >= stretches_.size()) {
    // Bullet's hooks serve 16-byte alignment (the engine's arena no more): the stretch starts at
    // the first cache line of a block a line longer.
    Stretch stretch;
    stretch.block = btAlignedAlloc(kStretchSlots * kSlotBytes + 48, 16);
    // A block 16 bytes past a line moves up 48, the furthest a 16-byte-aligned one can, which the
    // spare 48 bytes cover.
    stretch.memory = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(stretch.block) + 63) & ~uintptr_t{63});
    stretch.occupied.assign(kStretchSlots, false);
    stretches_.push_back(std::move(stretch));
  }
  return SlotIfMade(place);
}

void ManifoldStore::Fill(int place) {
  assert(!Occupied(place) && SlotIfMade(place));
  stretches_[static_cast<size_t>(place / kStretchSlots)].occupied[static_cast<size_t>(place % kStretchSlots)] = true;
  ++live_;
}

void ManifoldStore::Empty(int place) {
  assert(Occupied(place));
  stretches_[static_cast<size_t>(place / kStretchSlots)].occupied[static_cast<size_t>(place % kStretchSlots)] = false;
  --live_;
}

int ManifoldStore::PlaceOf(const void* at) const {
  const char* byte = static_cast<const char*>(at);
  for (size_t s = 0; s < stretches_.size(); ++s) {
    const char* memory = stretches_[s].memory;
    // An address inside a slot, not just its start, gives that slot's place.
    if (byte >= memory && byte < memory + kStretchSlots * kSlotBytes)
      return static_cast<int>(s) * kStretchSlots + static_cast<int>(static_cast<size_t>(byte - memory) / kSlotBytes);
  }
  return -1;
}

}  // namespace engine::detail
