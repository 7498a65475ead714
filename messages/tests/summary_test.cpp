#include "messages/summary.h"

#include <gtest/gtest.h>

#include <string>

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
        SummaryCase{"RoundsUpToTheNextSecond", {0, 0, 0}, milliseconds(1950), {RunEndKind::Exited, 0},
                    "0 errors, 0 warnings, 0 hints \u2014 2.0 s \u2014 exit code 0"},
        SummaryCase{"NegativeTimeIsZero", {0, 0, 0}, milliseconds(-30), {RunEndKind::Exited, 0},
                    "0 errors, 0 warnings, 0 hints \u2014 0.0 s \u2014 exit code 0"},
        SummaryCase{"LargestExitCode", {0, 0, 0}, milliseconds(0), {RunEndKind::Exited, 0xFFFFFFFF},
                    "0 errors, 0 warnings, 0 hints \u2014 0.0 s \u2014 exit code 4294967295"}),
    testing::CaseName{});

}  // namespace
}  // namespace velmoran::messages
