#include "console/line_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "console/chunk_memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmoran::console {

void LineStore::FreeChunk::operator()(void* chunk) const noexcept { detail::FreeChunkMemory(chunk, kChunkBytes); }

template <typename T>
LineStore::Chunk<T> LineStore::NewChunk() {
  return Chunk<T>(static_cast<T*>(detail::NewChunkMemory(kChunkBytes)));
}

template <typename T>
LineStore::Chunk<T> LineStore::Take(std::vector<Chunk<T>>& spare) {
  if (spare.empty()) return NewChunk<T>();
  Chunk<T> chunk = std::move(spare.back());
  spare.pop_back();
  return chunk;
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
  while (chunks_.size() < chunksNeeded) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back(Take(spareChunks_));
  }
  if (index / kEndsPerChunk >= ends_.size()) {
    bases_.reserve(ends_.size() + 1);
    ends_.reserve(ends_.size() + 1);
    ends_.push_back(Take(spareEnds_));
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

void LineStore::TooMuchText() { throw std::length_error("LineStore: too much text in one offset chunk"); }

void LineStore::GrowLocked(std::size_t index, std::uint64_t end) {
  const std::lock_guard lock(mutex_);
  Grow(index, end);
}

namespace {

// Sets `n` offsets to `value`. A long run of blank lines writes far more
// offsets than any cache holds: streaming stores then write them without
// first reading the lines they land in, half the memory traffic.
void Fill(std::uint32_t* to, std::size_t n, std::uint32_t value) noexcept {
#if defined(__SSE2__)
  if (n >= 64) {
    for (; reinterpret_cast<std::uintptr_t>(to) % 16 != 0; --n) *to++ = value;
    const __m128i four = _mm_set1_epi32(static_cast<int>(value));
    for (; n >= 4; n -= 4, to += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(to), four);
  }
#endif
  std::fill(to, to + n, value);
}

}  // namespace

void LineStore::AppendEmptyEntries(std::size_t count) {
  while (count > 0) {
    const std::size_t index = entries_;
    if (NeedsChunk(index, size_)) GrowLocked(index, size_);
    const std::uint64_t end = size_ - baseTail_;
    if (end > UINT32_MAX) TooMuchText();
    const std::size_t n = std::min(count, endsLimit_ - index);
    Fill(endsTail_ + index % kEndsPerChunk, n, static_cast<std::uint32_t>(end));
    entries_ = index + n;
    count -= n;
  }
#if defined(__SSE2__)
  // The streaming stores of Fill are ordered before the publish by this.
  _mm_sfence();
#endif
}

void LineStore::DropIdleEnds() {
  // Such a chunk holds only empty entries made since it came, so its base
  // is where the arena still ends.
  while (ends_.size() > 1 && (ends_.size() - 1) * kEndsPerChunk > entries_) {
    spareEnds_.push_back(std::move(ends_.back()));
    ends_.pop_back();
    bases_.pop_back();
  }
  NoteChunks();
}

void LineStore::AppendEmptyUnpublished(std::size_t count) {
  if (count == 0) return;
  if (lastInRun_) {
    const std::lock_guard lock(mutex_);
    runs_.back().count += count;
    pending_ += count;
    return;
  }
  if (trailingEmpty_ + count < kLeastRun) {
    AppendEmptyEntries(count);
    pending_ += count;
    trailingEmpty_ += count;
    return;
  }
  // The empty entries at the end and these become one run, in the place of
  // the first of them.
  if (runs_.size() == runs_.capacity()) {
    // Room first, so that a failure leaves the store as it was.
    const std::lock_guard lock(mutex_);
    runs_.reserve(std::max<std::size_t>(16, 2 * runs_.capacity()));
  }
  const std::size_t line = pending_ - trailingEmpty_;
  if (trailingEmpty_ == 0) AppendEmptyEntries(1);
  const std::size_t entry = trailingEmpty_ == 0 ? entries_ - 1 : entries_ - trailingEmpty_;
  const std::lock_guard lock(mutex_);
  runs_.push_back({line, entry, trailingEmpty_ + count});
  entries_ = entry + 1;
  pending_ += count;
  trailingEmpty_ = 0;
  lastInRun_ = true;
  DropIdleEnds();
}

void LineStore::Append(std::string_view text) {
  // Only this thread changes the count, the arena's end and the chunk lists;
  // readers touch neither the new entry nor the bytes past the last one
  // until the count publishes them. An append always lands in the last
  // offset chunk, which the shortcuts name.
  AppendUnpublished(text);
  Publish();
}

void LineStore::Replace(std::size_t index, std::string_view text) {
  Publish();
  const std::lock_guard lock(mutex_);
  const std::size_t count = count_.load(std::memory_order_relaxed);
  if (count == 0 || index != count - 1) throw std::out_of_range("LineStore replaces only its last entry");
  changedFrom_ = std::min(changedFrom_, index);
  if (lastInRun_) {
    if (text.empty()) return;
    // The run's last line becomes an entry of its own.
    const std::size_t entry = entries_;
    const std::uint64_t end = size_ + text.size();
    if (NeedsChunk(entry, end)) Grow(entry, end);
    Write(endsTail_, baseTail_, entry, text);
    entries_ = entry + 1;
    --runs_.back().count;
    lastInRun_ = false;
    return;
  }
  // Truncate and append: the arena's tail is this entry's text.
  const std::size_t entry = entries_ - 1;
  const std::uint64_t oldSize = size_;
  size_ = StartOf(entry);
  try {
    const std::uint64_t end = size_ + text.size();
    if (NeedsChunk(entry, end)) Grow(entry, end);
    const std::size_t chunk = entry / kEndsPerChunk;
    Write(ends_[chunk].get(), bases_[chunk], entry, text);
  } catch (...) {
    size_ = oldSize;
    throw;
  }
  // A long entry replaced by a short one leaves no idle chunks behind.
  while (chunks_.size() > 1 && (chunks_.size() - 1) * kChunkBytes >= size_) chunks_.pop_back();
  NoteChunks();
  trailingEmpty_ = text.empty() ? std::max<std::size_t>(trailingEmpty_, 1) : 0;
}

void LineStore::Clear() {
  Recycle();
  ReleaseSpare();
}

void LineStore::Recycle() {
  const std::lock_guard lock(mutex_);
  // Taken back in reverse, so that the next run starts with the chunk the
  // last one started with.
  while (!chunks_.empty()) {
    spareChunks_.push_back(std::move(chunks_.back()));
    chunks_.pop_back();
  }
  while (!ends_.empty()) {
    spareEnds_.push_back(std::move(ends_.back()));
    ends_.pop_back();
  }
  bases_.clear();
  runs_.clear();
  size_ = 0;
  NoteChunks();
  pending_ = 0;
  entries_ = 0;
  trailingEmpty_ = 0;
  lastInRun_ = false;
  count_.store(0, std::memory_order_release);
  changedFrom_ = 0;
}

void LineStore::ReleaseSpare() {
  const std::lock_guard lock(mutex_);
  spareChunks_.clear();
  spareChunks_.shrink_to_fit();
  spareEnds_.clear();
  spareEnds_.shrink_to_fit();
  if (count_.load(std::memory_order_relaxed) == 0) {
    chunks_.shrink_to_fit();
    ends_.shrink_to_fit();
    bases_.shrink_to_fit();
    runs_.shrink_to_fit();
  }
}

bool LineStore::ReserveAhead(std::size_t chunks) {
  {
    const std::lock_guard lock(mutex_);
    if (spareChunks_.size() >= chunks) return false;
    spareChunks_.reserve(spareChunks_.size() + 1);
  }
  Chunk<char> chunk = NewChunk<char>();
  // A write a page: with huge pages the first one fills the chunk.
  volatile char* bytes = chunk.get();
  for (std::size_t at = 0; at < kChunkBytes; at += 4096) bytes[at] = 0;
  const std::lock_guard lock(mutex_);
  // Behind the chunks a Recycle kept, which are ready already: the writer
  // takes spare chunks from the back.
  spareChunks_.insert(spareChunks_.begin(), std::move(chunk));
  return true;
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
  const std::size_t entry = EntryOf(index);
  return std::string(Span(StartOf(entry), EndOf(entry), scratch));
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
  return count == 0 ? 0 : EndOf(EntryOf(count - 1));
}

std::size_t LineStore::Entries() const {
  const std::lock_guard lock(mutex_);
  const std::size_t count = count_.load(std::memory_order_acquire);
  return count == 0 ? 0 : EntryOf(count - 1) + 1;
}

std::size_t LineStore::EntryOf(std::size_t line) const noexcept {
  const auto run = std::upper_bound(runs_.begin(), runs_.end(), line,
                                    [](std::size_t l, const EmptyRun& r) { return l < r.line + r.count; });
  return EntryOf(line, static_cast<std::size_t>(run - runs_.begin()));
}

std::size_t LineStore::MemoryUsed() const {
  const std::lock_guard lock(mutex_);
  return sizeof *this + (chunks_.size() + spareChunks_.size()) * kChunkBytes +
         (chunks_.capacity() + spareChunks_.capacity()) * sizeof chunks_[0] +
         (ends_.size() + spareEnds_.size()) * kEndsPerChunk * sizeof(std::uint32_t) +
         (ends_.capacity() + spareEnds_.capacity()) * sizeof ends_[0] + bases_.capacity() * sizeof bases_[0] +
         runs_.capacity() * sizeof runs_[0];
}

}  // namespace velmoran::console
