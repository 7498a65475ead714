#include "console/line_assembler.h"
#include "console/line_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/case_name.h"

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;

Texts operator+(Texts a, const Texts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Result {
  Texts entries;
  Texts heard;
};

// Feeds `output` in pieces of `pieceSize` bytes (0: all at once) and checks on
// every callback that the list has already been changed.
Result Assemble(const std::string& output, std::size_t pieceSize = 0, LineEnds ends = LineEnds::CarriageReturn) {
  Result run;
  VectorLineList list;
  LineAssembler assembler(&list, [&](pid_t process, const std::string& text) {
    EXPECT_EQ(process, 42);
    ASSERT_FALSE(list.lines.empty());
    EXPECT_EQ(list.lines.back(), text) << "callback before the list changed";
    run.heard.push_back(text);
  }, 42, ends);
  const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(output.size(), 1) : pieceSize;
  for (std::size_t at = 0; at < output.size(); at += step) {
    assembler.Feed(output.data() + at, std::min(step, output.size() - at));
  }
  assembler.Finish();
  run.entries = list.lines;
  return run;
}

// The same into the arena store without a callback, where whole lines go
// straight from the read into the store in batches.
Texts AssembleIntoStore(const std::string& output, std::size_t pieceSize = 0,
                        LineEnds ends = LineEnds::CarriageReturn) {
  LineStore store;
  LineAssembler assembler(&store, {}, 42, ends);
  const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(output.size(), 1) : pieceSize;
  for (std::size_t at = 0; at < output.size(); at += step) {
    assembler.Feed(output.data() + at, std::min(step, output.size() - at));
    EXPECT_EQ(store.TakeChanges().count, store.Count()) << "a batch was left unpublished";
  }
  assembler.Finish();
  Texts entries;
  store.Read(0, store.Count(), [&](std::size_t, std::string_view text) { entries.emplace_back(text); });
  return entries;
}

struct AssemblerCase {
  const char* name;
  std::string output;
  Texts entries;
  Texts heard;
};
void PrintTo(const AssemblerCase& c, std::ostream* out) { *out << c.name; }


class AssemblerCases : public ::testing::TestWithParam<AssemblerCase> {};

TEST_P(AssemblerCases, EntriesAndCallbacksWhateverTheReadSizes) {
  const AssemblerCase& c = GetParam();
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{257}}) {
    const Result run = Assemble(c.output, piece);
    EXPECT_EQ(run.entries, c.entries) << "pieces of " << piece;
    EXPECT_EQ(run.heard, c.heard) << "pieces of " << piece;
    EXPECT_EQ(AssembleIntoStore(c.output, piece), c.entries) << "into the store, pieces of " << piece;
  }
}

// Runs of blank lines and lines that cross the scan's 16-byte blocks, as
// the entries a byte-at-a-time reading gives.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string k255(255, 'a');
const std::string k256(256, 'b');
const std::string k300 = std::string(256, 'c') + std::string(44, 'd');
const std::string k600 = std::string(256, 'e') + std::string(256, 'f') + std::string(88, 'g');

INSTANTIATE_TEST_SUITE_P(
    Outputs, AssemblerCases,
    ::testing::Values(
        AssemblerCase{"TwoCrLfLines", "one\r\ntwo\r\n", {"one", "two", ""}, {"one", "two", ""}},
        AssemblerCase{"ProgressThenCrLf", "1%\r2%\r3%\r\n", {"3%", ""}, {"1%", "2%", "3%", ""}},
        AssemblerCase{"ProgressCrOnly", "1%\r2%\r3%\r", {""}, {"1%", "2%", "3%", ""}},
        AssemblerCase{"LfOnlyRunsTogether", "a\nb\nc\n", {"abc"}, {"abc"}},
        AssemblerCase{"CrCrLf", "text\r\r\n", {"", ""}, {"text", "", ""}},
        AssemblerCase{"CrThenUnendedText", "first\rsecond", {"second"}, {"first", "second"}},
        AssemblerCase{"CrLfThenUnendedText", "first\r\nsecond", {"first", "second"}, {"first", "second"}},
        AssemblerCase{"NoOutput", "", {""}, {""}},
        AssemblerCase{"NulEndsTheText", std::string("ab\0cd\r\nef\r\n", 11), {"ab", "ef", ""}, {"ab", "ef", ""}},
        AssemblerCase{"Line255", k255 + "\r\n", {k255, ""}, {k255, ""}},
        // Longer lines continue in entries of their own: nothing is lost.
        AssemblerCase{"Line256", k256 + "\r\n", {k256, ""}, {k256, ""}},
        AssemblerCase{"Line256ThenNext", k256 + "\r\nnext\r\n", {k256, "next", ""}, {k256, "next", ""}},
        AssemblerCase{"Line300", k300 + "\r\n", {k300.substr(0, 256), k300.substr(256), ""},
                      {k300.substr(0, 256), k300.substr(256), ""}},
        AssemblerCase{"Line512", k256 + k256 + "\r\n", {k256, k256, ""}, {k256, k256, ""}},
        AssemblerCase{"Line600", k600 + "\r\n",
                      {k600.substr(0, 256), k600.substr(256, 256), k600.substr(512), ""},
                      {k600.substr(0, 256), k600.substr(256, 256), k600.substr(512), ""}},
        AssemblerCase{"Line256Unended", k256, {k256}, {k256}},
        // A carriage return still rewrites the line's last entry.
        AssemblerCase{"Line256ThenProgress", k256 + "\r1%\r\n", {"1%", ""}, {k256, "1%", ""}},
        // A line feed after the full entry opens a new line even when a
        // carriage return follows it, as after a shorter line ended by CR LF.
        AssemblerCase{"Line256LfCrThenText", k256 + "\n\rabc\r\n", {k256, "abc", ""}, {k256, "abc", ""}},
        AssemblerCase{"Line255LfCrThenText", k255 + "\n\rabc\r\n", {"abc", ""}, {k255, "abc", ""}},
        AssemblerCase{"Line256LfCrCrThenText", k256 + "\n\r\rabc\r\n", {k256, "abc", ""},
                      {k256, "", "abc", ""}},
        AssemblerCase{"BlankLineRun", Repeat("\r\n", 41) + "x\r\n", Texts(41, "") + Texts{"x", ""},
                      Texts(41, "") + Texts{"x", ""}},
        AssemblerCase{"BlankLinesThenProgress", Repeat("\r\n", 20) + "1%\r2%\r\n\n\r\n",
                      Texts(20, "") + Texts{"2%", "", ""}, Texts(20, "") + Texts{"1%", "2%", "", ""}},
        AssemblerCase{"LinesAcrossBlocks", Repeat(std::string(37, 'k') + "\r\n", 5),
                      Texts(5, std::string(37, 'k')) + Texts{""}, Texts(5, std::string(37, 'k')) + Texts{""}},
        AssemblerCase{"NulInLongLine", std::string(10, 'h') + std::string(1, '\0') + std::string(290, 'i') + "\r\n",
                      {std::string(10, 'h'), std::string(45, 'i'), ""},
                      {std::string(10, 'h'), std::string(45, 'i'), ""}}),
    testing::CaseName());

// A Linux program's LF ends its line: the output reads as if every LF not
// right after a CR were CR LF, whatever the read sizes, and CR LF and
// progress counters keep their meaning (for lines longer than 256 bytes see
// below).
TEST(LineAssembler, LineFeedModeReadsLoneLineFeedsAsCrLf) {
  const std::string outputs[] = {
      "a\nb\nc\n", "a\r\nb\nc", "1%\r2%\r3%\nnext\n", "\n\n", "x\r\n\r\n", "\r\n\n",
      Repeat("\n", 40) + Repeat("\r\n", 20) + "\n\r\n\rx\n", Repeat(std::string(70, 'l') + "\n", 3),
      k256 + "\n" + "after\n", k255 + "\n\rabc\n", std::string("ab\0cd\nef\n", 9),
  };
  for (const std::string& output : outputs) {
    std::string crlf;
    for (std::size_t i = 0; i < output.size(); ++i) {
      if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) crlf += '\r';
      crlf += output[i];
    }
    const Result expected = Assemble(crlf);
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{257}}) {
      const Result run = Assemble(output, piece, LineEnds::LineFeed);
      EXPECT_EQ(run.entries, expected.entries) << ::testing::PrintToString(output) << " in pieces of " << piece;
      EXPECT_EQ(run.heard, expected.heard) << ::testing::PrintToString(output) << " in pieces of " << piece;
      EXPECT_EQ(AssembleIntoStore(output, piece, LineEnds::LineFeed), expected.entries)
          << ::testing::PrintToString(output) << " into the store in pieces of " << piece;
    }
  }
  EXPECT_EQ(Assemble("fpc\nsays\n", 0, LineEnds::LineFeed).entries, (Texts{"fpc", "says", ""}));
}

// A Linux program's line is one entry however long, whatever the read sizes
// and however it ends; a CR still rewrites it, and a NUL still ends its text.
TEST(LineAssembler, LineFeedModeKeepsLongLinesWhole) {
  const std::string huge(100000, 'z');
  const struct {
    std::string output;
    Texts entries;
    Texts heard;
  } cases[] = {
      {k300 + "\n", {k300, ""}, {k300, ""}},
      {k600 + "\r\n" + k256 + "\n", {k600, k256, ""}, {k600, k256, ""}},
      {k600 + "\r1%\r" + k300 + "\n", {k300, ""}, {k600, "1%", k300, ""}},
      {k300, {k300}, {k300}},
      {huge + "\nafter\n", {huge, "after", ""}, {huge, "after", ""}},
      {std::string(10, 'h') + '\0' + k300 + "\nx\n", {std::string(10, 'h'), "x", ""},
       {std::string(10, 'h'), "x", ""}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{256}, std::size_t{257}}) {
      const Result run = Assemble(c.output, piece, LineEnds::LineFeed);
      EXPECT_EQ(run.entries, c.entries) << c.output.size() << " bytes in pieces of " << piece;
      EXPECT_EQ(run.heard, c.heard) << c.output.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(LineAssembler, WorksWithoutListOrWithoutCallback) {
  Texts heard;
  LineAssembler noList(nullptr, [&](pid_t, const std::string& text) { heard.push_back(text); });
  noList.Feed("1\r2\r\n", 5);
  noList.Finish();
  EXPECT_EQ(heard, (Texts{"1", "2", ""}));

  VectorLineList list;
  LineAssembler noCallback(&list, {});
  noCallback.Feed("1\r2\r\n", 5);
  noCallback.Finish();
  EXPECT_EQ(list.lines, (Texts{"2", ""}));
}

TEST(LineAssembler, KeepsWhatTheListHeldBefore) {
  VectorLineList list;
  list.lines = {"earlier"};
  LineAssembler assembler(&list, {});
  assembler.Feed("x\rnew\r\n", 7);  // the first flush starts a new entry
  assembler.Finish();
  EXPECT_EQ(list.lines, (Texts{"earlier", "new", ""}));
}

}  // namespace
}  // namespace velmoran::console
