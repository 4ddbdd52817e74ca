#pragma once
// The contact manifolds' order by island, as Bullet's island manager gives it, for less. Bullet
// sorts them with `btAlignedObjectArray::quickSort`, which is not stable: manifolds of one island
// come out in an order only that quicksort gives, and the solver's results depend on that order.
// This gives the very same order, found more cheaply:
// - Quicksort's swaps depend only on the answers to its comparisons, so the keys are counted
//   first and the sorted list of keys is known before any swap. A stretch of the list quicksort
//   recurses into holds, once done, exactly the keys of its stretch of the sorted list; where
//   those keys are all different there is one order only, and every entry is put straight in its
//   place. The whole list when no two manifolds share an island, and most small stretches late
//   in a sort, go that way.
// - Elsewhere a stretch is split as quicksort splits it, but without its branches: the k-th entry
//   from the left not below the pivot is swapped with the k-th from the right not above it, for
//   as long as the first lies left of the second (what quicksort's two scans do, one pair at a
//   time). Finding those entries is a pass without branches; quicksort's own scans mispredict a
//   branch on about every other entry.
// Internal to the physics world.

#include <vector>

namespace engine::detail {

class IslandOrder {
 public:
  struct Entry {
    int island;  ///< the key
    int item;    ///< what the caller sorts by it (an index into its own list)
  };

  /// Sorts `entries` by island into the order `btAlignedObjectArray::quickSort` with
  /// `a.island < b.island` gives them, entry for entry. Allocates only when a list is longer,
  /// or its islands spread wider, than any before.
  void Sort(Entry* entries, int count);

 private:
  void SortRange(Entry* entries, int lo, int hi);
  bool Distinct(int lo, int hi) const { return sharedBefore_[hi] == sharedBefore_[lo]; }

  std::vector<int> first_;         // by island (less the least): its first place in the sorted list
  std::vector<int> sharedBefore_;  // by place p: how many places q < p hold the same key as q + 1
  std::vector<int> fromLeft_, fromRight_;  // a split's entries not below / not above the pivot
  std::vector<Entry> placed_;
  std::vector<int> pending_;  // stretches still to sort, as (lo, hi)
  int least_ = 0;
  bool known_ = false;  // whether the sorted keys were counted (islands not spread too wide)
};

}  // namespace engine::detail
