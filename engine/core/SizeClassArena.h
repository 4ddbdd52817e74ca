#pragma once
// Memory for many small objects of a few sizes, kept close together on large pages.
//
// One range of address space is reserved up front and asked of the kernel in 2 MB pages (where it
// offers them only on request). Blocks are served by size class: every class carves runs of at
// least 16 KB from the range in the order they are needed, so the objects of one world sit on a few
// large pages instead of scattered over the heap, and walking them costs few address-translation
// misses. A freed block goes onto its class's free list and is the next one of that size handed
// out; when the last live block goes, the whole range is given back to the kernel and carving
// starts again from its beginning, so building and tearing down world after world does not grow.
// Safe to use from any thread (one lock; the callers allocate seldom, not per object per frame).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

class SizeClassArena {
 public:
  /// Reserves `reserveBytes` of address space (rounded up to 2 MB); nothing is touched yet. If the
  /// reservation fails the arena serves nothing and every Allocate returns nullptr.
  explicit SizeClassArena(size_t reserveBytes);
  ~SizeClassArena();
  SizeClassArena(const SizeClassArena&) = delete;
  SizeClassArena& operator=(const SizeClassArena&) = delete;

  /// A block of at least `size` bytes aligned to `alignment` (a power of two), or nullptr when the
  /// arena cannot serve it (alignment above 64, a block larger than kMaxBlock, the range full):
  /// the caller then takes the memory from elsewhere.
  void* Allocate(size_t size, size_t alignment);
  /// Whether `p` lies in this arena's range (a block it served).
  bool Owns(const void* p) const;
  /// Returns a block Allocate served. Freeing anything else, or twice, is undefined.
  void Free(void* p);

  size_t liveBlocks() const;      ///< blocks served and not yet freed
  size_t carvedBytes() const;     ///< how far into the range runs have been carved
  size_t reservedBytes() const { return reserved_; }

  static constexpr size_t kRunBytes = size_t{16} << 10;   ///< a run's least size and its alignment
  static constexpr size_t kMaxBlock = size_t{256} << 20;  ///< larger blocks are not served

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct SizeClass {
    FreeBlock* free = nullptr;  ///< blocks returned, most recent first
    char* next = nullptr;       ///< the next never-used block of the current run
    char* end = nullptr;        ///< the end of the current run
  };
  static int ClassOf(size_t size);
  static size_t ClassBytes(int index);
  static constexpr int kClasses = 160;

  void GiveBackLocked();

  mutable std::mutex mutex_;
  char* base_ = nullptr;
  size_t reserved_ = 0;
  size_t carved_ = 0;
  size_t live_ = 0;
  SizeClass classes_[kClasses];
  std::vector<uint8_t> runClass_;  ///< the class of every 16 KB stretch of the range that is carved
};

}  // namespace engine
