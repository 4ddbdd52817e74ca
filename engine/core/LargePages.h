#pragma once
// Address space for memory that long walks run through: reserved in one piece on a 2 MB boundary
// and advised for the kernel's 2 MB pages, so that a walk over it costs few address-translation
// misses. Reserved, not committed: the kernel backs only the pages that are touched.

#include <cstddef>

namespace engine {

inline constexpr size_t kLargePageBytes = size_t{2} << 20;

struct LargePageRange {
  char* base = nullptr;  ///< null when the reservation failed
  size_t bytes = 0;      ///< a whole number of large pages
};

/// At least `bytes` (at least one large page, rounded up to whole ones) of address space.
LargePageRange ReserveLargePages(size_t bytes);
/// Gives back a range ReserveLargePages made; an empty one is left alone.
void ReleaseLargePages(const LargePageRange& range);

}  // namespace engine
