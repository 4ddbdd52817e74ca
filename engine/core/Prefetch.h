#pragma once
// Hints that a walk will soon read some memory. The crowd's passes meet each unit's objects cold;
// asked for a few units ahead, the trip to main memory hides behind the work in between. Only a
// hint: nothing is read, so an address that has gone stale since costs one wasted fetch.

#include <cstddef>

namespace engine {

[[gnu::always_inline]] inline void Prefetch(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

/// Every 64-byte line from `at` on that starts within `bytes` of it.
[[gnu::always_inline]] inline void PrefetchLines(const void* at, size_t bytes) {
  for (size_t offset = 0; offset < bytes; offset += 64) Prefetch(static_cast<const char*>(at) + offset);
}

}  // namespace engine
