#include "console/chunk_memory.h"

#include <windows.h>

#include <new>

namespace velmoran::console::detail {

// Reserved and committed at once; the system hands out the pages, zeroed,
// as they are first touched, and releases them whole.
void* NewChunkMemory(std::size_t bytes) {
  void* chunk = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (chunk == nullptr) throw std::bad_alloc();
  return chunk;
}

void FreeChunkMemory(void* chunk, std::size_t /*bytes*/) noexcept {
  if (chunk != nullptr) ::VirtualFree(chunk, 0, MEM_RELEASE);
}

}  // namespace velmoran::console::detail
