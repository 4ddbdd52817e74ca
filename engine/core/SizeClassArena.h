#pragma once
// Memory for a library's many small objects, kept close together on large pages.
//
// One range of address space is reserved up front and asked of the kernel in 2 MB pages (where it
// offers them only on request). Blocks are carved from it one after another in the order they are
// asked for, so the objects made together (a unit's body, shape, motion state and proxy) sit side
// by side as they would on a fresh heap, on a few large pages instead of many small ones: walking
// them costs few address-translation misses. Sizes are rounded to classes; a freed block goes onto
// its class's free list and is the next one of that class handed out. When the last live block
// goes, carving starts again from the beginning of the range.
// Safe to use from any thread (one lock; the callers allocate seldom, not per object per frame).

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace engine {

class SizeClassArena {
 public:
  /// Reserves `reserveBytes` of address space (rounded up to 2 MB); nothing is touched yet. If the
  /// reservation fails the arena serves nothing and every Allocate returns nullptr.
  explicit SizeClassArena(size_t reserveBytes);
  ~SizeClassArena();
  SizeClassArena(const SizeClassArena&) = delete;
  SizeClassArena& operator=(const SizeClassArena&) = delete;

  /// A block of at least `size` bytes aligned to 16, or nullptr when the arena cannot serve it (a
  /// wider alignment, a block larger than kMaxBlock, the range full): the caller then takes the
  /// memory from elsewhere.
  void* Allocate(size_t size, size_t alignment);
  /// Whether `p` lies in this arena's range (a block it served).
  bool Owns(const void* p) const;
  /// Returns a block Allocate served. Freeing anything else, or twice, is undefined.
  void Free(void* p);

  size_t liveBlocks() const;   ///< blocks served and not yet freed
  size_t carvedBytes() const;  ///< how far into the range blocks have been carved
  size_t reservedBytes() const { return reserved_; }

  static constexpr size_t kAlignment = 16;
  static constexpr size_t kMaxBlock = size_t{256} << 20;  ///< larger blocks are not served
  /// Freed blocks at least this large hand their pages back to the kernel until they are reused:
  /// they are the old storage of arrays that grew, which the heap would have unmapped too.
  static constexpr size_t kReleaseBytes = size_t{256} << 10;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static int ClassOf(size_t size);
  static size_t ClassBytes(int index);
  static constexpr int kClasses = 160;

  mutable std::mutex mutex_;
  char* base_ = nullptr;
  size_t reserved_ = 0;
  size_t carved_ = 0;
  size_t live_ = 0;
  FreeBlock* free_[kClasses] = {};  ///< per class, the blocks returned, most recent first
};

}  // namespace engine
