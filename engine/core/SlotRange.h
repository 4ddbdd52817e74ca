#pragma once
// Fixed-size blocks in one reserved range, handed out one after another, that can be moved back
// into a wanted order.
//
// A pass that walks thousands of objects in the order of some list runs fastest when they lie in
// memory in that order. Objects made in that order and never freed do; but when objects come and
// go all the time, the list is reordered (a leaving entry's place taken by the last one) and
// freed blocks reused, and the walk jumps about. A SlotRange hands out the slot after the last
// one taken (freed slots wait), and `Arrange` moves the live blocks, byte for byte, so that those
// of a given list lie in its order, reclaiming the freed slots. The owner then points whatever
// refers to a moved block at its new place (`Now`). Only for objects that hold no pointer into
// themselves. One thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class SlotRange {
 public:
  /// Reserves `capacity` slots of `slotBytes` (a multiple of 64) of address space, rounded up to
  /// whole 2 MB pages; nothing is touched yet. Serves nothing if the reservation fails.
  SlotRange(size_t slotBytes, int capacity);
  ~SlotRange();
  SlotRange(const SlotRange&) = delete;
  SlotRange& operator=(const SlotRange&) = delete;

  /// The slot after the last one taken, or nullptr when the range is full (the caller then
  /// takes its memory elsewhere).
  void* Take();
  /// Returns a slot Take gave. It is reused after the next Arrange (or once every slot is back).
  void Give(void* block);
  bool Owns(const void* p) const {
    const auto* at = static_cast<const char*>(p);
    return at >= base_ && at < base_ + static_cast<size_t>(top_) * slotBytes_;
  }

  /// Moves the live blocks so that `wanted[0..count)` (blocks of this range, each at most once;
  /// others are skipped) lie in that order after all other live blocks, which keep theirs, and
  /// the freed slots come after them all. Returns how many blocks moved. Until the next Take or
  /// Arrange, `Now` gives the new place of a block that was at `old` (any other pointer as it is),
  /// and `Moved(i)`, for slot i below `liveBlocks()`, the old place of the block now there.
  int Arrange(void* const* wanted, int count) { return Plan(wanted, count) ? Apply() : 0; }
  /// Arrange in two halves: Plan works out the moves and returns how many blocks would move
  /// (`Moved` tells which, `Now` where to), touching no block; Apply makes them, as planned.
  int Plan(void* const* wanted, int count);
  int Apply();
  void* Now(const void* old) const;
  const void* Moved(int slot) const { return base_ + static_cast<size_t>(from_[static_cast<size_t>(slot)]) * slotBytes_; }
  void* At(int slot) const { return base_ + static_cast<size_t>(slot) * slotBytes_; }

  /// How many of `wanted[0..count)` that are this range's do not lie right after the one
  /// before: each such place costs a walk a jump. Reads only the pointers.
  int Breaks(void* const* wanted, int count) const;

  int liveBlocks() const { return live_; }
  int usedSlots() const { return top_; }
  int capacity() const { return capacity_; }
  size_t slotBytes() const { return slotBytes_; }

 private:
  int SlotOf(const void* p) const {
    return static_cast<int>(static_cast<size_t>(static_cast<const char*>(p) - base_) / slotBytes_);
  }

  char* base_ = nullptr;
  size_t slotBytes_;
  size_t mappedBytes_ = 0;
  int capacity_ = 0;
  int top_ = 0;   // slots below this have been handed out
  int live_ = 0;  // of them, not given back
  std::vector<uint8_t> taken_;  // per slot below top_
  // Arrange's plan, kept for Now and Moved and for its room.
  std::vector<int> from_;       // by new slot: the slot its block came from
  std::vector<int> to_;         // by old slot: where its block went (-1: was free)
  std::vector<uint8_t> placed_;
  std::vector<unsigned char> spare_;
  int arrangedTop_ = 0;         // top_ before the last Arrange: the old slots Now knows
  int planned_ = 0;             // moves of the plan not yet applied
};

}  // namespace engine
