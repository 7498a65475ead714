#pragma once
// The line store's chunks from the system, one implementation a system:
// whole pages, given back whole.
#include <cstddef>

namespace velmoran::console::detail {

// `bytes` of memory aligned to `bytes` (a power of two) where the system
// allows it; throws std::bad_alloc.
void* NewChunkMemory(std::size_t bytes);
void FreeChunkMemory(void* chunk, std::size_t bytes) noexcept;

}  // namespace velmoran::console::detail
