#include "engine/core/SizeClassArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>

namespace engine {

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
constexpr uint8_t kNoClass = 0xFF;
constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

/// Small blocks share 16 KB runs; a larger block (in practice an array that grows by doubling,
/// one or two alive per size) gets a run of its own, as little over its size as the runs allow:
/// the kernel backs a run in whole large pages as soon as it is touched.
size_t RunBytesFor(size_t blockBytes) { return RoundUp(blockBytes, SizeClassArena::kRunBytes); }
}  // namespace

SizeClassArena::SizeClassArena(size_t reserveBytes) {
  const size_t want = RoundUp(std::max(reserveBytes, kLargePage), kLargePage);
  // Reserved, not committed: the kernel backs only the pages that are touched.
  void* raw = mmap(nullptr, want + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return;
  // Large pages need 2 MB-aligned stretches: trim the mapping to an aligned one.
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kLargePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + want;
  if (start + want + kLargePage > tail) munmap(reinterpret_cast<void*>(tail), start + want + kLargePage - tail);
  base_ = reinterpret_cast<char*>(aligned);
  reserved_ = want;
#ifdef MADV_HUGEPAGE
  madvise(base_, reserved_, MADV_HUGEPAGE);  // a hint: without it the arena still works
#endif
  runClass_.assign(reserved_ / kRunBytes, kNoClass);
}

SizeClassArena::~SizeClassArena() {
  if (base_) munmap(base_, reserved_);
}

int SizeClassArena::ClassOf(size_t size) {
  if (size <= 1024) return static_cast<int>((std::max<size_t>(size, 1) + 15) / 16) - 1;
  // Above 1 KB, four classes per doubling: a block wastes at most a fifth of itself.
  const int p = static_cast<int>(std::bit_width(size - 1)) - 1;  // 2^p < size <= 2^(p+1)
  const size_t step = size_t{1} << (p - 2);
  const int q = static_cast<int>((size + step - 1) / step);  // 5 to 8
  return 64 + (p - 10) * 4 + (q - 5);
}

size_t SizeClassArena::ClassBytes(int index) {
  if (index < 64) return static_cast<size_t>(index + 1) * 16;
  const int k = index - 64;
  return static_cast<size_t>(5 + k % 4) << (10 + k / 4 - 2);
}

void* SizeClassArena::Allocate(size_t size, size_t alignment) {
  if (!base_ || alignment > 64 || size > kMaxBlock) return nullptr;
  // Every class's block size is a multiple of 16, and above 1 KB of 256, and runs start 16 KB
  // aligned: a size rounded up to the alignment gives blocks that keep it.
  if (alignment > 16) size = RoundUp(size, alignment);
  const int index = ClassOf(size);
  const size_t bytes = ClassBytes(index);
  std::lock_guard lock(mutex_);
  SizeClass& c = classes_[index];
  if (FreeBlock* block = c.free) {
    c.free = block->next;
    ++live_;
    return block;
  }
  if (static_cast<size_t>(c.end - c.next) < bytes) {
    const size_t run = RunBytesFor(bytes);
    if (run > reserved_ - carved_) return nullptr;
    c.next = base_ + carved_;
    c.end = c.next + run;
    std::fill_n(runClass_.begin() + static_cast<ptrdiff_t>(carved_ / kRunBytes), run / kRunBytes, static_cast<uint8_t>(index));
    carved_ += run;
  }
  void* block = c.next;
  c.next += bytes;
  ++live_;
  return block;
}

bool SizeClassArena::Owns(const void* p) const {
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto base = reinterpret_cast<uintptr_t>(base_);
  return base_ && at >= base && at < base + reserved_;
}

void SizeClassArena::Free(void* p) {
  std::lock_guard lock(mutex_);
  const size_t run = static_cast<size_t>(static_cast<char*>(p) - base_) / kRunBytes;
  SizeClass& c = classes_[runClass_[run]];
  auto* block = static_cast<FreeBlock*>(p);
  block->next = c.free;
  c.free = block;
  if (--live_ == 0) GiveBackLocked();
}

void SizeClassArena::GiveBackLocked() {
  // Nothing is live: start carving from the beginning again, and let the kernel have the pages
  // beyond the first large one (kept so that a lone short-lived block does not fault one in anew).
  if (carved_ > kLargePage) madvise(base_ + kLargePage, carved_ - kLargePage, MADV_DONTNEED);
  std::fill_n(runClass_.begin(), carved_ / kRunBytes, kNoClass);
  for (SizeClass& c : classes_) c = SizeClass{};
  carved_ = 0;
}

size_t SizeClassArena::liveBlocks() const {
  std::lock_guard lock(mutex_);
  return live_;
}

size_t SizeClassArena::carvedBytes() const {
  std::lock_guard lock(mutex_);
  return carved_;
}

}  // namespace engine
