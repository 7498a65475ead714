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

// A batch reaches readers at its publish; a run of blank lines longer than
// an offset chunk, and lines that cross offset chunks; memory kept by
// Recycle serves the next run and the rest goes back at ReleaseSpare.
TEST(LineStore, BatchesAndRecycledMemory) {
  LineStore store;
  store.AppendUnpublished("a");
  store.AppendEmptyUnpublished(LineStore::kEndsPerChunk + 5);
  for (std::size_t i = 0; i < LineStore::kEndsPerChunk; ++i) store.AppendUnpublished("x");
  store.AppendUnpublished("b");
  EXPECT_EQ(store.Count(), 0U) << "a batch was seen before its publish";
  store.Publish();
  const std::size_t count = 2 * LineStore::kEndsPerChunk + 7;
  ASSERT_EQ(store.Count(), count);
  EXPECT_EQ(store.Line(0), "a");
  EXPECT_EQ(store.Line(LineStore::kEndsPerChunk - 1), "");
  EXPECT_EQ(store.Line(LineStore::kEndsPerChunk), "");
  EXPECT_EQ(store.Line(LineStore::kEndsPerChunk + 5), "");
  EXPECT_EQ(store.Line(LineStore::kEndsPerChunk + 6), "x");
  EXPECT_EQ(store.Line(count - 2), "x");
  EXPECT_EQ(store.Line(count - 1), "b");
  EXPECT_EQ(store.Bytes(), LineStore::kEndsPerChunk + 2);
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

// Runs of empty lines, long and short, in batches and alone, with the last
// line rewritten (inside a run too): the same lines as a plain list, read
// whole or from any line on, in entries and memory that a run of empty
// lines does not grow.
TEST(LineStore, RunsOfEmptyLinesMatchThePlainList) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    LineStore store;
    VectorLineList model;
    for (int op = 0; op < 600; ++op) {
      const auto pick = random() % 10;
      if (pick < 3) {
        const std::string text(1 + random() % 20, static_cast<char>('a' + op % 26));
        store.AppendUnpublished(text);
        model.Append(text);
      } else if (pick < 6) {
        const std::size_t n = random() % 8 == 0 ? 1000 + random() % 3000 : 1 + random() % 24;
        store.AppendEmptyUnpublished(n);
        for (std::size_t i = 0; i < n; ++i) model.Append({});
      } else if (pick < 8) {
        store.Publish();
      } else if (model.Count() > 0) {
        const std::string text = random() % 2 == 0 ? std::string() : "r" + std::to_string(op);
        store.Replace(model.Count() - 1, text);
        model.Replace(model.Count() - 1, text);
      }
    }
    store.Publish();
    ASSERT_EQ(store.Count(), model.Count()) << "seed " << seed;
    ASSERT_EQ(Contents(store), model.lines) << "seed " << seed;
    std::size_t bytes = 0, texts = 0;
    for (const std::string& line : model.lines) {
      bytes += line.size();
      texts += line.empty() ? std::size_t{0} : std::size_t{1};
    }
    EXPECT_EQ(store.Bytes(), bytes);
    // Each line from a few places on, as a view that scrolls reads it.
    for (int probe = 0; probe < 20; ++probe) {
      const std::size_t first = random() % model.Count();
      std::size_t next = first;
      store.ReadSpans(first, first + 50, [&](std::size_t index, std::size_t count, std::string_view text) {
        ASSERT_EQ(index, next) << "seed " << seed;
        ASSERT_TRUE(count == 1 || text.empty());
        for (std::size_t i = index; i < index + count; ++i) ASSERT_EQ(text, model.lines[i]) << "line " << i;
        next = index + count;
      });
      EXPECT_EQ(next, std::min(first + 50, model.Count())) << "seed " << seed;
      EXPECT_EQ(store.Line(first), model.lines[first]);
    }
    // Empty lines outside runs take an entry each, but fewer than kLeastRun
    // of them follow each text line or run.
    EXPECT_LE(store.Entries(), texts * LineStore::kLeastRun + LineStore::kLeastRun) << "seed " << seed;
    EXPECT_LE(store.MemoryUsed(), bytes + 4 * store.Entries() + 2 * LineStore::kChunkBytes + 64 * 1024)
        << "seed " << seed;
  }
}

// Whatever the reads cut, a run of empty lines is one entry: it crosses
// batches (one read ends inside it), follows a text line or starts the
// output, and a last line rewritten inside it leaves the run.
TEST(LineStore, RunsOfEmptyLinesAcrossBatches) {
  std::string crlf;
  for (int i = 0; i < 5000; ++i) crlf += "\r\n";
  struct Case {
    const char* name;
    std::string output;
    LineEnds ends;
    std::size_t mostEntries;
  };
  const Case cases[] = {
      {"a run between two lines", "a\r\n" + crlf + "b\r\n", LineEnds::CarriageReturn, 4},
      {"output that starts with a run", crlf + "b", LineEnds::CarriageReturn, 2},
      {"a run at the end", "a\r\n" + crlf, LineEnds::CarriageReturn, 2},
      {"a progress line rewritten after a run", "a\r\n" + crlf + "50%\r100%\r\n" + crlf, LineEnds::CarriageReturn, 4},
      {"runs of line feeds", "a\n" + std::string(5000, '\n') + "b\n\n", LineEnds::LineFeed, 5},
      {"short runs between lines", [] {
         std::string s;
         for (int i = 0; i < 300; ++i) {
           s += "x\r\n";
           for (int k = 0; k < i % 20; ++k) s += "\r\n";
         }
         return s;
       }(), LineEnds::CarriageReturn, 300 * LineStore::kLeastRun},
  };
  for (const Case& c : cases) {
    const std::string& output = c.output;
    VectorLineList plain;
    LineAssembler reference(&plain, {}, 0, c.ends);
    reference.Feed(output.data(), output.size());
    reference.Finish();
    for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, output.size()}) {
      LineStore store;
      LineAssembler assembler(&store, {}, 0, c.ends);
      for (std::size_t at = 0; at < output.size(); at += cut) {
        assembler.Feed(output.data() + at, std::min(cut, output.size() - at));
      }
      assembler.Finish();
      EXPECT_EQ(Contents(store), plain.lines) << c.name << ", reads of " << cut;
      EXPECT_LE(store.Entries(), c.mostEntries) << c.name << ", reads of " << cut;
    }
  }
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
  std::string lines, blanks;
  for (int i = 0; i < static_cast<int>(LineStore::kEndsPerChunk) + 20000; ++i) {
    lines += std::to_string(i) + (i % 7 == 0 ? "\r" : "\r\n");
    if (i % 1000 == 0) lines += std::string(600, 'L') + "\r\n";
  }
  // Runs of empty lines that the reads cut, one rewritten into text.
  for (int i = 0; i < 300; ++i) {
    blanks += "x" + std::to_string(i) + "\r\n";
    for (int k = 0; k < 1 + (i * 7919) % 5000; ++k) blanks += "\r\n";
    if (i % 50 == 0) blanks += "50%\r";
  }
  for (const std::string& output : {lines, blanks}) {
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
}

}  // namespace
}  // namespace velmoran::console
