#include "engine/core/LargePages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {
constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
}  // namespace

LargePageRange ReserveLargePages(size_t bytes) {
  const size_t want = RoundUp(std::max(bytes, kLargePageBytes), kLargePageBytes);
  void* raw = mmap(nullptr, want + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (raw == MAP_FAILED) return {};
  // Large pages need 2 MB-aligned stretches: trim the mapping to an aligned one.
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kLargePageBytes);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + want;
  if (start + want + kLargePageBytes > tail) munmap(reinterpret_cast<void*>(tail), start + want + kLargePageBytes - tail);
  LargePageRange range{reinterpret_cast<char*>(aligned), want};
#ifdef MADV_HUGEPAGE
  madvise(range.base, range.bytes, MADV_HUGEPAGE);  // a hint: without it the memory still works
#endif
  return range;
}

void ReleaseLargePages(const LargePageRange& range) {
  if (range.base) munmap(range.base, range.bytes);
}

}  // namespace engine
