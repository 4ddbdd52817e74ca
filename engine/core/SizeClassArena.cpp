#include "engine/core/SizeClassArena.h"

#include "engine/core/LargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>

namespace engine {

namespace {
constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

/// Each block is preceded by its class, so Free needs no size and no lookup table.
struct alignas(SizeClassArena::kAlignment) Header {
  uint32_t sizeClass;
};
static_assert(sizeof(Header) == SizeClassArena::kAlignment);
}  // namespace

SizeClassArena::SizeClassArena(size_t reserveBytes) {
  const LargePageRange range = ReserveLargePages(reserveBytes);
  base_ = range.base;
  reserved_ = range.bytes;
}

SizeClassArena::~SizeClassArena() { ReleaseLargePages({base_, reserved_}); }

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
  if (!base_ || alignment > kAlignment || size > kMaxBlock) return nullptr;
  const int index = ClassOf(size);
  std::lock_guard lock(mutex_);
  if (FreeBlock* block = free_[index]) {
    free_[index] = block->next;
    ++live_;
    return block;
  }
  const size_t bytes = sizeof(Header) + ClassBytes(index);
  if (bytes > reserved_ - carved_) return nullptr;
  auto* header = reinterpret_cast<Header*>(base_ + carved_);
  header->sizeClass = static_cast<uint32_t>(index);
  carved_ += bytes;
  ++live_;
  return header + 1;
}

bool SizeClassArena::Owns(const void* p) const {
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto base = reinterpret_cast<uintptr_t>(base_);
  return base_ && at >= base && at < base + reserved_;
}

void SizeClassArena::Free(void* p) {
  const int index = static_cast<int>((static_cast<Header*>(p) - 1)->sizeClass);
  const size_t bytes = ClassBytes(index);
  if (bytes >= kReleaseBytes) {
    // Keep the page that holds the free-list link; the rest is zero-filled again when touched.
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = RoundUp(reinterpret_cast<uintptr_t>(p) + sizeof(FreeBlock), page);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
  std::lock_guard lock(mutex_);
  auto* block = static_cast<FreeBlock*>(p);
  block->next = free_[index];
  free_[index] = block;
  if (--live_ == 0) {
    // Nothing is live: carve from the beginning again. The pages stay: the next world wants them.
    std::fill(std::begin(free_), std::end(free_), nullptr);
    carved_ = 0;
  }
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
