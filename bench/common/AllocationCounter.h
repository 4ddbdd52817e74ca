#pragma once
// operator new calls so far in this program, counted by the replacement allocator in
// AllocationCounter.cpp (linked into the benchmarks that report allocations per frame).

#include <cstdint>

uint64_t Allocations();
