#include "engine/core/SlotRange.h"

#include "engine/core/LargePages.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define HORDEWAY_SLOTS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDEWAY_SLOTS_POISON 1
#endif
#endif
#ifdef HORDEWAY_SLOTS_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace engine {

namespace {
// Free slots are closed to AddressSanitizer, so a block used after it was given back, or a
// pointer left at a block's old place after a move, is reported as it would be on the heap.
void Close(void* at, size_t bytes) {
#ifdef HORDEWAY_SLOTS_POISON
  ASAN_POISON_MEMORY_REGION(at, bytes);
#else
  (void)at, (void)bytes;
#endif
}
void Open(void* at, size_t bytes) {
#ifdef HORDEWAY_SLOTS_POISON
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
  (void)at, (void)bytes;
#endif
}
}  // namespace

SlotRange::SlotRange(size_t slotBytes, int capacity) : slotBytes_(std::max<size_t>(64, (slotBytes + 63) / 64 * 64)) {
  const LargePageRange range = ReserveLargePages(static_cast<size_t>(std::max(capacity, 1)) * slotBytes_);
  if (!range.base) return;
  base_ = range.base;
  mappedBytes_ = range.bytes;
  capacity_ = static_cast<int>(mappedBytes_ / slotBytes_);
  Close(base_, mappedBytes_);
  spare_.resize(slotBytes_);
}

SlotRange::~SlotRange() {
  if (!base_) return;
  Open(base_, mappedBytes_);
  ReleaseLargePages({base_, mappedBytes_});
}

void* SlotRange::Take() {
  if (top_ == capacity_) return nullptr;
  void* at = At(top_);
  Open(at, slotBytes_);
  taken_.push_back(1);
  ++top_;
  ++live_;
  arrangedTop_ = 0;  // Now's plan no longer tells old slots from new ones
  planned_ = 0;
  return at;
}

void SlotRange::Give(void* block) {
  const int slot = SlotOf(block);
  Close(block, slotBytes_);
  taken_[static_cast<size_t>(slot)] = 0;
  if (--live_ == 0) {
    top_ = 0;  // nothing left: start again from the first slot
    taken_.clear();
    arrangedTop_ = 0;
    planned_ = 0;
  }
}

int SlotRange::Breaks(void* const* wanted, int count) const {
  int breaks = 0;
  const char* last = nullptr;
  for (int i = 0; i < count; ++i) {
    if (!Owns(wanted[i])) continue;
    const auto* at = static_cast<const char*>(wanted[i]);
    if (last && at != last + slotBytes_) ++breaks;
    last = at;
  }
  return breaks;
}

void* SlotRange::Now(const void* old) const {
  const auto* at = static_cast<const char*>(old);
  if (at < base_ || at >= base_ + static_cast<size_t>(arrangedTop_) * slotBytes_) return const_cast<void*>(old);
  const int slot = to_[static_cast<size_t>(SlotOf(old))];
  return slot < 0 ? const_cast<void*>(old) : At(slot);
}

int SlotRange::Plan(void* const* wanted, int count) {
  // The plan: the other live blocks first, as they lie, then the wanted ones in order.
  to_.assign(static_cast<size_t>(top_), -1);
  for (int i = 0; i < count; ++i)
    if (Owns(wanted[i]) && taken_[static_cast<size_t>(SlotOf(wanted[i]))]) to_[static_cast<size_t>(SlotOf(wanted[i]))] = -2;
  from_.clear();
  for (int slot = 0; slot < top_; ++slot)
    if (taken_[static_cast<size_t>(slot)] && to_[static_cast<size_t>(slot)] == -1) {
      to_[static_cast<size_t>(slot)] = static_cast<int>(from_.size());
      from_.push_back(slot);
    }
  for (int i = 0; i < count; ++i)
    if (Owns(wanted[i])) {
      const int slot = SlotOf(wanted[i]);
      if (to_[static_cast<size_t>(slot)] != -2) continue;  // listed twice: the first place counts
      to_[static_cast<size_t>(slot)] = static_cast<int>(from_.size());
      from_.push_back(slot);
    }
  const int blocks = static_cast<int>(from_.size());  // every live block
  int moves = 0;
  for (int slot = 0; slot < blocks; ++slot) moves += from_[static_cast<size_t>(slot)] != slot;
  arrangedTop_ = top_;
  // Freed slots at the end alone are worth reclaiming too: count them as a move.
  planned_ = moves > 0 || top_ != blocks ? std::max(moves, 1) : 0;
  return planned_;
}

int SlotRange::Apply() {
  if (planned_ == 0) return 0;
  const int blocks = static_cast<int>(from_.size());
  int moves = 0;
  for (int slot = 0; slot < blocks; ++slot) moves += from_[static_cast<size_t>(slot)] != slot;
  planned_ = 0;
  Open(base_, static_cast<size_t>(top_) * slotBytes_);
  // A block goes to its new slot once that slot's own block has left it. Chains that begin at a
  // slot whose block is gone are followed back to a slot nobody comes into; what is left are
  // cycles, each broken by keeping one block aside.
  placed_.assign(static_cast<size_t>(blocks), 0);
  const auto vacant = [this](int slot) { return slot >= top_ || to_[static_cast<size_t>(slot)] < 0; };
  for (int start = 0; start < blocks; ++start) {
    if (placed_[static_cast<size_t>(start)] || from_[static_cast<size_t>(start)] == start || !vacant(start)) continue;
    for (int slot = start;;) {
      const int source = from_[static_cast<size_t>(slot)];
      std::memcpy(At(slot), At(source), slotBytes_);
      placed_[static_cast<size_t>(slot)] = 1;
      if (source >= blocks) break;  // nobody comes into the slot it left
      slot = source;
    }
  }
  for (int start = 0; start < blocks; ++start) {
    if (placed_[static_cast<size_t>(start)] || from_[static_cast<size_t>(start)] == start) continue;
    std::memcpy(spare_.data(), At(start), slotBytes_);
    for (int slot = start;;) {
      const int source = from_[static_cast<size_t>(slot)];
      placed_[static_cast<size_t>(slot)] = 1;
      if (source == start) {
        std::memcpy(At(slot), spare_.data(), slotBytes_);
        break;
      }
      std::memcpy(At(slot), At(source), slotBytes_);
      slot = source;
    }
  }
  Close(At(blocks), static_cast<size_t>(top_ - blocks) * slotBytes_);
  top_ = blocks;
  live_ = blocks;
  taken_.assign(static_cast<size_t>(blocks), 1);
  return moves;
}

}  // namespace engine
