#include "messages/summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "messages/message.h"
#include "testing/case_name.h"

namespace velmoran::messages {
namespace {

using std::chrono::milliseconds;

TEST(MessageCounts, FatalsCountAsErrorsAndNotesAsHints) {
  MessageCounts counts;
  for (MessageKind kind : {MessageKind::Error, MessageKind::Fatal, MessageKind::Warning, MessageKind::Hint,
                           MessageKind::Note, MessageKind::Note, MessageKind::None}) {
    counts.Add(kind);
  }
  EXPECT_EQ(counts, (MessageCounts{2, 1, 3}));
}

// The counts a run of parsed lines gives, as the window will feed them.
TEST(MessageCounts, FedFromParsedLines) {
  MessageCounts counts;
  for (const char* line : {"Hello.dpr(20)", "Hello.dpr(21) Error: E2003 x", "Fatal: F2063 Could not compile",
                           "Hello.dpr(3) Hint: H2164 y", "Hello.dpr(4,1) Note: z", "Compiling Hello.dpr"}) {
    counts.Add(ParseMessage(line).kind);
  }
  EXPECT_EQ(counts, (MessageCounts{2, 0, 2}));
}

// Today's dcc, the IDE's and MSBuild's forms counted by their severity:
// fatal errors with errors, hints apart from warnings.
TEST(MessageCounts, TodaysDelphiFormsCountBySeverity) {
  MessageCounts counts;
  for (const char* line : {"[dcc32 Error] Unit1.pas(30): E2003 Undeclared identifier: 'x'",
                           "[dcc64 Fatal Error] Project1.dpr(7): F1026 File not found: 'SysUtils.dcu'",
                           "Fatal: E2202 Required package 'rtl' not found",
                           "[dcc32 Hint] Unit1.pas(25): H2164 Variable 'j' is declared but never used",
                           "Unit1.pas(31): warning W1036: Variable 'i' might not have been initialized [P.dproj]",
                           "  Unit1.pas(25): hint warning H2164: Variable 'j' is declared but never used [P.dproj]",
                           "Unit1.pas(30): error E2003: Undeclared identifier: 'x' [C:\\p\\Project1.dproj]"}) {
    counts.AddLine(line);
  }
  EXPECT_EQ(counts, (MessageCounts{4, 1, 2}));
}

std::string Text(const MessageCounts& c) {
  return std::to_string(c.errors) + " " + std::to_string(c.warnings) + " " + std::to_string(c.hints);
}

MessageCounts CountLines(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
  MessageCounts counts;
  for (std::size_t i = first; i < last; ++i) counts.AddLine(lines[i]);
  return counts;
}

// Real fpc output beside the counts the summary must show: fpc's own totals
// where it states them. The window counts a run in pieces as its lines come,
// so every cut into two pieces must give the same.
TEST(MessageCounts, CountAsFreePascalCounts) {
  const std::filesystem::path dir = std::filesystem::path(VELMORAN_MESSAGES_FIXTURES) / "fpc_counts";
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    ++fixtures;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::ifstream golden(std::filesystem::path(entry.path()).replace_extension(".counts"));
    std::string expected;
    std::getline(golden, expected);
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(Text(CountLines(lines, 0, lines.size())), expected) << name;
    for (std::size_t cut = 0; cut <= lines.size(); ++cut) {
      MessageCounts pieces = CountLines(lines, 0, cut);
      pieces += CountLines(lines, cut, lines.size());
      EXPECT_EQ(Text(pieces), expected) << name << " cut before line " << cut + 1;
    }
  }
  EXPECT_GT(fixtures, 0) << dir;
}

// The lines that restate, each with what it must add: the abort and the
// driver's verdict nothing, the configuration notes nothing, a stated
// total its number in place of what was counted before it, lazbuild's
// account of what it runs nothing.
TEST(MessageCounts, LinesThatRestate) {
  const struct {
    const char* line;
    std::string counts;  // after "x.pas(1,1) Error: e", a warning and a hint were counted
  } cases[] = {
      {"Fatal: Compilation aborted", "1 1 1"},
      {"Fatal: (1018) Compilation aborted", "1 1 1"},
      {"x.pas(3) Fatal: Compilation aborted", "2 1 1"},  // with a place: some other fatal error
      {"Error: /usr/bin/ppcx64 returned an error exitcode", "1 1 1"},
      {"Error: /usr/lib/fpc/3.2.2/ppc386 returned an error exitcode", "1 1 1"},
      {"Error: Error while linking", "2 1 1"},
      {"Hint: Start of reading config file /etc/fpc.cfg", "1 1 1"},
      {"Hint: (11031) End of reading config file /home/me/.fpc.cfg", "1 1 1"},
      {"x.pas(2) Hint: Start of reading config file y", "1 1 2"},  // a hint of the source's
      {"x.pas(9) Fatal: There were 3 errors compiling module, stopping", "3 1 1"},
      {"Fatal: (10026) There were 12 errors compiling module, stopping", "12 1 1"},
      {"Fatal: There were many errors compiling module, stopping", "2 1 1"},
      {"7 warning(s) issued", "1 7 1"},
      {"(1022) 5 hint(s) issued", "1 1 5"},
      {"0 note(s) issued", "1 1 0"},
      {"2 warning(s) issued, really", "1 1 1"},
      {"(x) 2 warning(s) issued", "1 1 1"},
      {"12345678901 warning(s) issued", "1 1 1"},
      // lazbuild's own lines: what it runs, and its verdicts on the compiler's failure.
      {"Hint: (lazarus) [RunTool] \"/usr/bin/fpc\" \"-iWTOTP\"", "1 1 1"},
      {"Hint: (lazarus) Build Project: nothing to do.", "1 1 1"},
      {"Error: (lazarus) Compile Project, Target: demo: stopped with exit code 1", "1 1 1"},
      {"Error: (lazarus) Compile package LazUtils 1.0: stopped with exit code 1", "1 1 1"},
      {"Error: (lazbuild) failed compiling of project /src/demo.lpi", "1 1 1"},
      {"Error: (lazarus) invalid build mode \"Nope\"", "2 1 1"},  // its own: the cause
      {"Error: (lazarus) Target: x: stopped with exit code 1 or so", "2 1 1"},
      {"x.pas(2) Hint: (lazarus) not lazbuild's", "1 1 2"},
  };
  for (const auto& c : cases) {
    MessageCounts counts;
    for (const char* line : {"x.pas(1,1) Error: e", "x.pas(1,2) Warning: w", "x.pas(1,3) Hint: h", c.line}) {
      counts.AddLine(line);
    }
    EXPECT_EQ(Text(counts), c.counts) << c.line;
  }
  // Notes and hints are stated apart and add up.
  MessageCounts counts;
  for (const char* line : {"x.pas(1,1) Note: n", "x.pas(1,3) Hint: h", "4 hint(s) issued", "2 note(s) issued",
                           "x.pas(1,4) Hint: after the totals"}) {
    counts.AddLine(line);
  }
  EXPECT_EQ(Text(counts), "0 0 7");
}

struct SummaryCase {
  const char* name;
  MessageCounts counts;
  milliseconds elapsed;
  RunEnd end;
  std::string expected;
};
void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }

class SummaryCases : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryCases, OneLine) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(FormatRunSummary(c.counts, c.elapsed, c.end), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Wording, SummaryCases,
    ::testing::Values(
        SummaryCase{"ExitCode", {2, 1, 0}, milliseconds(1400), {RunEndKind::Exited, 1},
                    "2 errors, 1 warning, 0 hints \u2014 1.4 s \u2014 exit code 1"},
        SummaryCase{"Singulars", {1, 1, 1}, milliseconds(250), {RunEndKind::Exited, 0},
                    "1 error, 1 warning, 1 hint \u2014 0.3 s \u2014 exit code 0"},
        SummaryCase{"Stopped", {0, 0, 12}, milliseconds(61049), {RunEndKind::Stopped, 0},
                    "0 errors, 0 warnings, 12 hints \u2014 61.0 s \u2014 stopped"},
        SummaryCase{"StillRunning", {0, 2, 0}, milliseconds(5049), {RunEndKind::StillRunning, 259},
                    "0 errors, 2 warnings, 0 hints \u2014 5.0 s \u2014 still running after the 5-second wait"},
        SummaryCase{"OutputLimit", {3, 0, 0}, milliseconds(2049), {RunEndKind::OutputLimit, 0, 64},
                    "3 errors, 0 warnings, 0 hints \u2014 2.0 s \u2014 stopped: the output reached its limit of 64 MiB"},
        SummaryCase{"RoundsUpToTheNextSecond", {0, 0, 0}, milliseconds(1950), {RunEndKind::Exited, 0},
                    "0 errors, 0 warnings, 0 hints \u2014 2.0 s \u2014 exit code 0"},
        SummaryCase{"NegativeTimeIsZero", {0, 0, 0}, milliseconds(-30), {RunEndKind::Exited, 0},
                    "0 errors, 0 warnings, 0 hints \u2014 0.0 s \u2014 exit code 0"},
        SummaryCase{"LargestExitCode", {0, 0, 0}, milliseconds(0), {RunEndKind::Exited, 0xFFFFFFFF},
                    "0 errors, 0 warnings, 0 hints \u2014 0.0 s \u2014 exit code 4294967295"}),
    testing::CaseName{});

}  // namespace
}  // namespace velmoran::messages
