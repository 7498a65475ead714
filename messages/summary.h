#pragma once
// Counts a run's messages and words the one-line summary shown when it ends.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "messages/message.h"

namespace velmoran::messages {

// Errors include fatal errors and hints include notes, as the compilers'
// own switches group them.
//
// Counted as the compiler counts: fpc's lines that only restate a count or
// the abort ("There were 2 errors compiling module, stopping", "Compilation
// aborted", "Error: /usr/bin/ppcx64 returned an error exitcode") and its
// notes of reading its configuration file are shown but not counted, nor
// are lazbuild's own lines but an error that is its own (a broken
// dependency, not a restatement of the compiler's failure); and
// where fpc states its own totals ("There were N errors", "N warning(s)
// issued", "N hint(s) issued", "N note(s) issued"), the stated number takes
// the place of what was counted since its last statement of that kind, so
// the summary agrees with it (fpc counts messages it did not show, too).
struct MessageCounts {
  constexpr MessageCounts(std::size_t errorCount = 0, std::size_t warningCount = 0,
                          std::size_t hintCount = 0) noexcept
      : errors(errorCount), warnings(warningCount), hints(hintCount) {}

  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t hints = 0;
  // Of each count, the part up to the compiler's last statement of it; empty
  // while it has stated none. What follows a statement is counted on top.
  std::optional<std::size_t> settledErrors;
  std::optional<std::size_t> settledWarnings;
  std::optional<std::size_t> settledHints;

  void Add(MessageKind kind) noexcept;
  // One output line without its line end, as the compiler counts it.
  void AddLine(std::string_view line) noexcept;
  // The counts of the lines that follow those counted here.
  MessageCounts& operator+=(const MessageCounts& other) noexcept;
  bool operator==(const MessageCounts&) const = default;
};

enum class RunEndKind : std::uint8_t {
  Exited,        // the compiler ended with `exitCode`
  Stopped,       // the user stopped it
  StillRunning,  // its output ended but it had not ended after the 5-second wait
  OutputLimit,   // stopped because its output reached the output limit
};

struct RunEnd {
  RunEndKind kind = RunEndKind::Exited;
  std::uint32_t exitCode = 0;  // only for RunEndKind::Exited
  std::uint64_t limitMiB = 0;  // only for RunEndKind::OutputLimit
};

// The summary line, UTF-8, in the form
//   "2 errors, 1 warning, 0 hints — 1.4 s — exit code 1"
// with singular nouns for a count of 1, the elapsed time rounded to tenths of
// a second, and the end as "exit code N", "stopped", "still running after
// the 5-second wait" or "stopped: the output reached its limit of N MiB".
std::string FormatRunSummary(const MessageCounts& counts, std::chrono::milliseconds elapsed, RunEnd end);

}  // namespace velmoran::messages
