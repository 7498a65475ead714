#pragma once
// The output of a run as the window keeps it: every line's bytes in one
// arena and one end offset per entry, filled by the reading thread and read
// by the window's thread while the run goes on. An entry is one line, or a
// run of empty lines kept as one.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/lines.h"

namespace velmoran::console {

// Holds at most the text's bytes plus 4 bytes a line plus a constant (one
// arena chunk and one offset chunk of slack, and 8 bytes per 2 MiB chunk):
// neither arena nor offsets ever grow by copying, so there is no doubling
// peak either. Each offset chunk keeps 32-bit ends relative to the start of
// its first entry, so the entries of one offset chunk (kEndsPerChunk of
// them) may hold at most 4 GiB of text between them: a Windows program's
// entries are at most 256 bytes, far below that, and a native program's line
// that would pass it fails the run with std::length_error (see Replace).
// A run of kLeastRun or more empty lines is one entry, however long, plus
// a record of 24 bytes: a line of it costs no memory.
//
// One thread writes (the run, through LineList); any other thread reads.
// Appending takes no lock: an entry is written where no reader looks and
// then published through the count. The writer locks only to add a chunk or
// to replace the last entry, the reader for the moment of a read, so neither
// waits on the other for long, and the reading thread's cost per line is a
// few stores.
class LineStore final : public LineList {
 public:
  // Chunks of one huge page: fresh output memory then costs one page fault
  // per 2 MiB instead of one per 4 KiB, which is most of the capture's time.
  static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
  static constexpr std::size_t kEndsPerChunk = kChunkBytes / sizeof(std::uint32_t);
  // The fewest empty lines kept as one entry: a run's record of 24 bytes
  // then costs less than 4 bytes a line even when its list has doubled.
  static constexpr std::size_t kLeastRun = 16;

  LineStore() = default;
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // LineList, for the writing thread. Count() may be called from any thread.
  std::size_t Count() const override { return count_.load(std::memory_order_acquire); }
  void Append(std::string_view text) override;
  // Only the last entry can be replaced, which is all the line assembler
  // ever replaces; any other index throws std::out_of_range. An entry that
  // would put its offset chunk over 4 GiB of text throws std::length_error.
  void Replace(std::size_t index, std::string_view text) override;

  // The writer's batch: entries appended here reach readers (Count, Read,
  // TakeChanges) only at Publish, so that a read's worth of lines costs one
  // publish. Replace and Append publish first what is pending.
  void AppendUnpublished(std::string_view text) {
    if (text.empty()) [[unlikely]] {
      AppendEmptyUnpublished(1);
      return;
    }
    const std::size_t index = entries_;
    const std::uint64_t end = size_ + text.size();
    if (NeedsChunk(index, end)) [[unlikely]] GrowLocked(index, end);
    Write(endsTail_, baseTail_, index, text);
    entries_ = index + 1;
    ++pending_;
    lastInRun_ = false;
    trailingEmpty_ = 0;
  }
  // `count` empty lines, as a run of blank lines gives: joined to a run of
  // empty lines just before them, or kept as one entry when there are
  // kLeastRun or more of them together.
  void AppendEmptyUnpublished(std::size_t count);
  void Publish() noexcept { count_.store(pending_, std::memory_order_release); }

  // Empties the store and gives its memory back. Not while a run writes.
  void Clear();
  // Empties the store and keeps its memory for the next run, which then
  // writes into pages already there instead of having the kernel fault in
  // and zero fresh ones; ReleaseSpare gives back what that run did not use.
  // Not while a run writes.
  void Recycle();
  // Frees the memory Recycle kept that has not been used again since.
  void ReleaseSpare();
  // From any thread but the writer's, while a run writes: adds one fresh
  // arena chunk, touched here, to the spare ones when fewer than `chunks`
  // wait there; true when it added one. The kernel zeroes a fresh page at
  // its first touch, which on a first compile takes about as long as the
  // capture itself; done on another thread, the writer finds the pages
  // ready. ReleaseSpare frees what a run did not take.
  bool ReserveAhead(std::size_t chunks);

  // For the reading thread: the text of line `index` (below Count()).
  std::string Line(std::size_t index) const;
  // Calls `visit(index, text)` with each line of [first, last) in order,
  // under the lock: `visit` must not call back into the store. `last` is
  // capped at Count(). A visitor that returns bool ends the pass by
  // returning false. A template, since a pass over millions of lines should
  // cost no call per line.
  template <typename Visit>
  void Read(std::size_t first, std::size_t last, Visit&& visit) const {
    ReadSpans(first, last, [&](std::size_t index, std::size_t count, std::string_view text) {
      for (std::size_t i = index; i < index + count; ++i) {
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, std::size_t, std::string_view>, bool>) {
          if (!visit(i, text)) return false;
        } else {
          visit(i, text);
        }
      }
      return true;
    });
  }
  // The same pass for readers that need not see each empty line:
  // `visit(index, count, text)` gets `count` lines from `index` on, all
  // with the text `text`; `count` is above 1 only for empty lines. A
  // visitor that returns bool ends the pass by returning false.
  template <typename Visit>
  void ReadSpans(std::size_t first, std::size_t last, Visit&& visit) const {
    const std::lock_guard lock(mutex_);
    last = std::min(last, count_.load(std::memory_order_acquire));
    if (first >= last) return;
    const auto call = [&](std::size_t index, std::size_t count, std::string_view text) {
      if constexpr (std::is_same_v<std::invoke_result_t<Visit&, std::size_t, std::size_t, std::string_view>, bool>) {
        return visit(index, count, text);
      } else {
        visit(index, count, text);
        return true;
      }
    };
    std::string scratch;
    // The first run that ends after `first`, and the entry of `first`.
    std::size_t run = static_cast<std::size_t>(
        std::upper_bound(runs_.begin(), runs_.end(), first,
                         [](std::size_t line, const EmptyRun& r) { return line < r.line + r.count; }) -
        runs_.begin());
    std::size_t entry = EntryOf(first, run);
    std::uint64_t start = StartOf(entry);
    for (std::size_t i = first; i < last;) {
      if (run < runs_.size() && i >= runs_[run].line) {
        const std::size_t stop = std::min(last, runs_[run].line + runs_[run].count);
        if (!call(i, stop - i, {})) return;
        i = stop;
        start = EndOf(entry++);
        ++run;
        continue;
      }
      const std::size_t stop = run < runs_.size() ? std::min(last, runs_[run].line) : last;
      for (; i < stop; ++i, ++entry) {
        const std::uint64_t end = EndOf(entry);
        if (!call(i, 1, Span(start, end, scratch))) return;
        start = end;
      }
    }
  }

  // What changed since the last call: entries from `first` to `count` are
  // new or replaced (none when first == count). Each entry is reported once
  // unless it is replaced after being reported, so each line crosses to the
  // reading thread once and a rewritten last line again.
  struct Changes {
    std::size_t first = 0;
    std::size_t count = 0;
    bool operator==(const Changes&) const = default;
  };
  Changes TakeChanges();

  // The text bytes held, and the bytes the store has allocated for them and
  // their offsets.
  std::uint64_t Bytes() const;
  std::size_t MemoryUsed() const;
  // The entries the lines take; for checks of the memory a run takes.
  std::size_t Entries() const;

 private:
  // Empty lines [line, line + count) kept as the one entry `entry`.
  struct EmptyRun {
    std::size_t line;
    std::size_t entry;
    std::size_t count;
  };
  // The entry of `line`, given `run`: the first run that ends after it.
  std::size_t EntryOf(std::size_t line, std::size_t run) const noexcept {
    if (run < runs_.size() && runs_[run].line <= line) return runs_[run].entry;
    if (run == 0) return line;
    const EmptyRun& before = runs_[run - 1];
    return before.entry + 1 + (line - before.line - before.count);
  }
  std::size_t EntryOf(std::size_t line) const noexcept;
  // Appends `count` empty entries.
  void AppendEmptyEntries(std::size_t count);
  // Gives back offset chunks that entries taken back into a run no longer
  // reach. Under the lock.
  void DropIdleEnds();
  std::uint64_t EndOf(std::size_t index) const noexcept {
    const std::size_t chunk = index / kEndsPerChunk;
    return bases_[chunk] + ends_[chunk][index % kEndsPerChunk];
  }
  std::uint64_t StartOf(std::size_t index) const noexcept { return index == 0 ? 0 : EndOf(index - 1); }
  // Writes `text` at the arena's end and records it as entry `index` in the
  // offset chunk `ends` whose first entry starts at `base`; the caller holds
  // the lock when `index` is published.
  void Write(std::uint32_t* ends, std::uint64_t base, std::size_t index, std::string_view text) {
    const std::uint64_t end = size_ + text.size();
    if (end - base > UINT32_MAX) [[unlikely]] TooMuchText();
    if (!text.empty()) {
      const std::size_t offset = static_cast<std::size_t>(size_ % kChunkBytes);
      if (offset + text.size() <= kChunkBytes) [[likely]] {
        std::memcpy(chunks_[static_cast<std::size_t>(size_ / kChunkBytes)].get() + offset, text.data(), text.size());
      } else {
        Copy(size_, text);
      }
    }
    ends[index % kEndsPerChunk] = static_cast<std::uint32_t>(end - base);
    size_ = end;
  }
  [[noreturn]] static void TooMuchText();
  // Grow under the lock.
  void GrowLocked(std::size_t index, std::uint64_t end);
  // Whether entry `index` ending at arena byte `end` needs a new chunk.
  bool NeedsChunk(std::size_t index, std::uint64_t end) const noexcept {
    return end > arenaLimit_ || index >= endsLimit_;
  }
  // Adds the chunks entry `index` ending at `end` needs. Under the lock.
  void Grow(std::size_t index, std::uint64_t end);
  // Sets the writer's shortcuts below from the chunk lists.
  void NoteChunks() noexcept;
  // The bytes [start, end) as one view; `scratch` holds them when they
  // cross a chunk boundary.
  std::string_view Span(std::uint64_t start, std::uint64_t end, std::string& scratch) const {
    const std::size_t length = static_cast<std::size_t>(end - start);
    if (length == 0) return {};
    const std::size_t offset = static_cast<std::size_t>(start % kChunkBytes);
    if (offset + length <= kChunkBytes) return {chunks_[static_cast<std::size_t>(start / kChunkBytes)].get() + offset, length};
    return SpanAcross(start, end, scratch);
  }
  std::string_view SpanAcross(std::uint64_t start, std::uint64_t end, std::string& scratch) const;
  // Copies `text` to the arena at `at`, across chunks where it must.
  void Copy(std::uint64_t at, std::string_view text);

  struct FreeChunk {
    void operator()(void* chunk) const noexcept;
  };
  template <typename T>
  using Chunk = std::unique_ptr<T[], FreeChunk>;
  template <typename T>
  static Chunk<T> NewChunk();
  // A spare chunk when there is one, else a new one.
  template <typename T>
  static Chunk<T> Take(std::vector<Chunk<T>>& spare);

  mutable std::mutex mutex_;
  std::vector<Chunk<char>> chunks_;
  std::vector<Chunk<std::uint32_t>> ends_;
  // Chunks Recycle kept for the next run, taken before new ones are made.
  std::vector<Chunk<char>> spareChunks_;
  std::vector<Chunk<std::uint32_t>> spareEnds_;
  std::vector<std::uint64_t> bases_;  // where each offset chunk's first entry starts
  std::uint64_t size_ = 0;  // arena bytes in use; only the writer reads it
  // The writer's shortcuts: the arena's capacity, the entries the offset
  // chunks can take, and the last offset chunk with its base.
  std::uint64_t arenaLimit_ = 0;
  std::size_t endsLimit_ = 0;
  std::uint32_t* endsTail_ = nullptr;
  std::uint64_t baseTail_ = 0;
  std::atomic<std::size_t> count_{0};
  std::size_t pending_ = 0;  // lines written, published or not; only the writer reads it
  std::size_t changedFrom_ = 0;
  std::vector<EmptyRun> runs_;  // ascending; changed under the lock
  // The writer's own: entries written, empty entries at the end that are
  // no run (yet), and whether the last line is the end of the last run.
  std::size_t entries_ = 0;
  std::size_t trailingEmpty_ = 0;
  bool lastInRun_ = false;
};

}  // namespace velmoran::console
