// The arena store of output lines: the same entries as a plain list for
// any sequence of the runner's changes, and a reader on another thread that
// ends up with every line.
#include "console/line_store.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <thread>

#include "console/line_assembler.h"

namespace velmoran::console {
namespace {

std::vector<std::string> Contents(const LineStore& store) {
  std::vector<std::string> lines;
  store.Read(0, store.Count(), [&](std::size_t index, std::string_view text) {
    EXPECT_EQ(index, lines.size());
    lines.emplace_back(text);
  });
  return lines;
}

// Random appends and replacements of the last entry, with texts from empty
// to longer than an arena chunk, so that entries cross chunk boundaries and
// a replacement shrinks and regrows the arena's tail.
TEST(LineStore, MatchesThePlainListForRandomChanges) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    LineStore store;
    VectorLineList model;
    for (int op = 0; op < 400; ++op) {
      const std::size_t length = random() % 50 == 0 ? random() % (LineStore::kChunkBytes + 300) : random() % 90;
      const std::string text(length, static_cast<char>('a' + op % 26));
      if (model.Count() == 0 || random() % 3 != 0) {
        store.Append(text);
        model.Append(text);
      } else {
        store.Replace(store.Count() - 1, text);
        model.Replace(model.Count() - 1, text);
      }
      ASSERT_EQ(store.Count(), model.Count()) << "seed " << seed;
      ASSERT_EQ(store.Line(store.Count() - 1), model.lines.back()) << "seed " << seed;
    }
    EXPECT_EQ(Contents(store), model.lines) << "seed " << seed;
    std::uint64_t bytes = 0;
    for (const std::string& line : model.lines) bytes += line.size();
    EXPECT_EQ(store.Bytes(), bytes);
    EXPECT_LE(store.MemoryUsed(), bytes + 16 * model.Count() + 2 * LineStore::kChunkBytes + 4096) << "seed " << seed;
  }
}

TEST(LineStore, RejectsWhatItDoesNotSupport) {
  LineStore store;
  EXPECT_THROW(store.Replace(0, "x"), std::out_of_range);
  store.Append("a");
  store.Append("b");
  EXPECT_THROW(store.Replace(0, "x"), std::out_of_range) << "only the last entry can be replaced";
  EXPECT_THROW(store.Line(2), std::out_of_range);
  EXPECT_EQ(Contents(store), (std::vector<std::string>{"a", "b"}));
  store.Clear();
  EXPECT_EQ(store.Count(), 0U);
  EXPECT_EQ(store.MemoryUsed(), sizeof store) << "Clear keeps memory";
  store.Append("c");
  EXPECT_EQ(Contents(store), std::vector<std::string>{"c"});
}

// A batch reaches readers at its publish; runs of blank lines cross offset
// chunks; memory kept by Recycle serves the next run and the rest goes back
// at ReleaseSpare.
TEST(LineStore, BatchesAndRecycledMemory) {
  LineStore store;
  store.AppendUnpublished("a");
  store.AppendEmptyUnpublished(LineStore::kEndsPerChunk + 5);
  store.AppendUnpublished("b");
  EXPECT_EQ(store.Count(), 0U) << "a batch was seen before its publish";
  store.Publish();
  const std::size_t count = LineStore::kEndsPerChunk + 7;
  ASSERT_EQ(store.Count(), count);
  EXPECT_EQ(store.Line(0), "a");
  EXPECT_EQ(store.Line(LineStore::kEndsPerChunk - 1), "");
  EXPECT_EQ(store.Line(LineStore::kEndsPerChunk), "");
  EXPECT_EQ(store.Line(count - 1), "b");
  EXPECT_EQ(store.Bytes(), 2U);
  store.Replace(count - 1, "bb");
  EXPECT_EQ(store.Line(count - 1), "bb");

  const std::size_t used = store.MemoryUsed();
  store.Recycle();
  EXPECT_EQ(store.Count(), 0U);
  // The chunks stay; only the lists of them may grow by a few pointers.
  EXPECT_GE(store.MemoryUsed(), used) << "Recycle gave memory back";
  EXPECT_LT(store.MemoryUsed(), used + 4096);
  store.Append("c");
  EXPECT_EQ(Contents(store), std::vector<std::string>{"c"});
  EXPECT_LT(store.MemoryUsed(), used + 4096) << "the next run took fresh memory while kept memory was there";
  store.ReleaseSpare();
  EXPECT_LT(store.MemoryUsed(), used - LineStore::kChunkBytes / 2) << "the unused kept offsets stayed";
  EXPECT_EQ(Contents(store), std::vector<std::string>{"c"});
}

TEST(LineStore, ChangesReportEachLineOnceAndARewrittenLastLineAgain) {
  LineStore store;
  EXPECT_EQ(store.TakeChanges(), (LineStore::Changes{0, 0}));
  store.Append("1%");
  store.Append("x");
  EXPECT_EQ(store.TakeChanges(), (LineStore::Changes{0, 2}));
  EXPECT_EQ(store.TakeChanges(), (LineStore::Changes{2, 2}));
  store.Replace(1, "y");
  EXPECT_EQ(store.TakeChanges(), (LineStore::Changes{1, 2}));
  store.Replace(1, "z");
  store.Append("w");
  EXPECT_EQ(store.TakeChanges(), (LineStore::Changes{1, 3}));
}

// The line assembler writes on one thread while another takes the changes
// as the window would, and ends with exactly the assembler's entries; the
// writer appends without the lock and adds chunks of both kinds meanwhile.
TEST(LineStore, ReaderOnAnotherThreadSeesEveryLine) {
  std::string output;
  for (int i = 0; i < static_cast<int>(LineStore::kEndsPerChunk) + 20000; ++i) {
    output += std::to_string(i) + (i % 7 == 0 ? "\r" : "\r\n");
    if (i % 1000 == 0) output += std::string(600, 'L') + "\r\n";
  }
  LineStore store;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    LineAssembler assembler(&store, {});
    for (std::size_t at = 0; at < output.size(); at += 333) {
      assembler.Feed(output.data() + at, std::min<std::size_t>(333, output.size() - at));
    }
    assembler.Finish();
    done = true;
  });
  std::vector<std::string> mirror;
  for (bool last = false; !last;) {
    last = done.load();
    const LineStore::Changes changes = store.TakeChanges();
    mirror.resize(changes.count);
    store.Read(changes.first, changes.count,
               [&](std::size_t index, std::string_view text) { mirror[index].assign(text); });
  }
  writer.join();

  VectorLineList plain;
  LineAssembler reference(&plain, {});
  reference.Feed(output.data(), output.size());
  reference.Finish();
  EXPECT_EQ(mirror, plain.lines);
}

}  // namespace
}  // namespace velmoran::console
