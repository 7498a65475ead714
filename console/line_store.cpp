#include "console/line_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace velmoran::console {

void LineStore::FreeChunk::operator()(void* chunk) const noexcept { std::free(chunk); }

template <typename T>
LineStore::Chunk<T> LineStore::NewChunk() {
  void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
  if (chunk == nullptr) throw std::bad_alloc();
  // Only advice: without transparent huge pages the chunk works the same.
  ::madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
  return Chunk<T>(static_cast<T*>(chunk));
}

void LineStore::NoteChunks() noexcept {
  arenaLimit_ = chunks_.size() * kChunkBytes;
  endsLimit_ = ends_.size() * kEndsPerChunk;
  endsTail_ = ends_.empty() ? nullptr : ends_.back().get();
  baseTail_ = bases_.empty() ? 0 : bases_.back();
}

void LineStore::Grow(std::size_t index, std::uint64_t end) {
  // Allocate everything first, so that a failure leaves the store as it was.
  const std::size_t chunksNeeded = static_cast<std::size_t>((end + kChunkBytes - 1) / kChunkBytes);
  while (chunks_.size() < chunksNeeded) chunks_.push_back(NewChunk<char>());
  if (index / kEndsPerChunk >= ends_.size()) {
    bases_.reserve(ends_.size() + 1);
    ends_.push_back(NewChunk<std::uint32_t>());
    bases_.push_back(size_);
  }
  NoteChunks();
}

void LineStore::Copy(std::uint64_t at, std::string_view text) {
  const char* from = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const std::size_t offset = static_cast<std::size_t>(at % kChunkBytes);
    const std::size_t n = std::min(left, kChunkBytes - offset);
    std::memcpy(chunks_[static_cast<std::size_t>(at / kChunkBytes)].get() + offset, from, n);
    at += n;
    from += n;
    left -= n;
  }
}

inline void LineStore::Write(std::uint32_t* ends, std::uint64_t base, std::size_t index, std::string_view text) {
  const std::uint64_t end = size_ + text.size();
  if (end - base > UINT32_MAX) throw std::length_error("LineStore: too much text in one offset chunk");
  if (!text.empty()) Copy(size_, text);
  ends[index % kEndsPerChunk] = static_cast<std::uint32_t>(end - base);
  size_ = end;
}

void LineStore::Append(std::string_view text) {
  // Only this thread changes the count, the arena's end and the chunk lists;
  // readers touch neither the new entry nor the bytes past the last one
  // until the count publishes them. An append always lands in the last
  // offset chunk, which the shortcuts name.
  const std::size_t index = count_.load(std::memory_order_relaxed);
  const std::uint64_t end = size_ + text.size();
  if (NeedsChunk(index, end)) [[unlikely]] {
    const std::lock_guard lock(mutex_);
    Grow(index, end);
  }
  Write(endsTail_, baseTail_, index, text);
  count_.store(index + 1, std::memory_order_release);
}

void LineStore::Replace(std::size_t index, std::string_view text) {
  const std::lock_guard lock(mutex_);
  const std::size_t count = count_.load(std::memory_order_relaxed);
  if (count == 0 || index != count - 1) throw std::out_of_range("LineStore replaces only its last entry");
  // Truncate and append: the arena's tail is this entry's text.
  const std::uint64_t oldSize = size_;
  size_ = StartOf(index);
  try {
    const std::uint64_t end = size_ + text.size();
    if (NeedsChunk(index, end)) Grow(index, end);
    const std::size_t chunk = index / kEndsPerChunk;
    Write(ends_[chunk].get(), bases_[chunk], index, text);
  } catch (...) {
    size_ = oldSize;
    throw;
  }
  // A long entry replaced by a short one leaves no idle chunks behind.
  while (chunks_.size() > 1 && (chunks_.size() - 1) * kChunkBytes >= size_) chunks_.pop_back();
  NoteChunks();
  changedFrom_ = std::min(changedFrom_, index);
}

void LineStore::Clear() {
  const std::lock_guard lock(mutex_);
  chunks_.clear();
  chunks_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  bases_.clear();
  bases_.shrink_to_fit();
  size_ = 0;
  NoteChunks();
  count_.store(0, std::memory_order_release);
  changedFrom_ = 0;
}

std::string_view LineStore::SpanAcross(std::uint64_t start, std::uint64_t end, std::string& scratch) const {
  scratch.resize(static_cast<std::size_t>(end - start));
  std::size_t done = 0;
  for (std::uint64_t at = start; at < end;) {
    const std::size_t o = static_cast<std::size_t>(at % kChunkBytes);
    const std::size_t n = std::min(static_cast<std::size_t>(end - at), kChunkBytes - o);
    std::memcpy(scratch.data() + done, chunks_[static_cast<std::size_t>(at / kChunkBytes)].get() + o, n);
    done += n;
    at += n;
  }
  return scratch;
}

std::string LineStore::Line(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  if (index >= count_.load(std::memory_order_acquire)) throw std::out_of_range("LineStore has no such entry");
  std::string scratch;
  return std::string(Span(StartOf(index), EndOf(index), scratch));
}

LineStore::Changes LineStore::TakeChanges() {
  const std::lock_guard lock(mutex_);
  const std::size_t count = count_.load(std::memory_order_acquire);
  const Changes changes{std::min(changedFrom_, count), count};
  changedFrom_ = count;
  return changes;
}

std::uint64_t LineStore::Bytes() const {
  const std::lock_guard lock(mutex_);
  const std::size_t count = count_.load(std::memory_order_acquire);
  return count == 0 ? 0 : EndOf(count - 1);
}

std::size_t LineStore::MemoryUsed() const {
  const std::lock_guard lock(mutex_);
  return sizeof *this + chunks_.size() * kChunkBytes + chunks_.capacity() * sizeof chunks_[0] +
         ends_.size() * kEndsPerChunk * sizeof(std::uint32_t) + ends_.capacity() * sizeof ends_[0] +
         bases_.capacity() * sizeof bases_[0];
}

}  // namespace velmoran::console
