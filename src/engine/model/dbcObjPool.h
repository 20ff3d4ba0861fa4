// Storage of the schema objects and dependency records of a load. A script
// makes hundreds of thousands of small objects that all die together when
// the structure goes; they are carved from large blocks by size (a free
// list per size) instead of one heap allocation each, and the blocks go
// back to the system as soon as the last object is freed. Objects larger
// than the biggest size step, and every object in an address-sanitizer
// build, use the ordinary heap.
#pragma once

#include <cstddef>

namespace engine {

// Storage for one object of Size bytes (16-byte aligned).
void* PoolAllocate(std::size_t Size);
// Gives back storage from PoolAllocate with the same Size.
void PoolRelease(void* P, std::size_t Size) noexcept;
// Blocks held from the system (for tests and benchmarks).
std::size_t PoolBlockCount() noexcept;

} // namespace engine
