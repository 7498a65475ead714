#include "console/chunk_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace velmoran::console::detail {

void* NewChunkMemory(std::size_t bytes) {
  void* chunk = std::aligned_alloc(bytes, bytes);
  if (chunk == nullptr) throw std::bad_alloc();
  // Only advice: without transparent huge pages the chunk works the same.
  ::madvise(chunk, bytes, MADV_HUGEPAGE);
  return chunk;
}

void FreeChunkMemory(void* chunk, std::size_t /*bytes*/) noexcept { std::free(chunk); }

}  // namespace velmoran::console::detail
