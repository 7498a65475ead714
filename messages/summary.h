#pragma once
// Counts a run's messages and words the one-line summary shown when it ends.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "messages/message.h"

namespace velmoran::messages {

// Errors include fatal errors and hints include notes, as the compilers'
// own switches group them.
struct MessageCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t hints = 0;

  void Add(MessageKind kind) noexcept;
  MessageCounts& operator+=(const MessageCounts& other) noexcept {
    errors += other.errors;
    warnings += other.warnings;
    hints += other.hints;
    return *this;
  }
  bool operator==(const MessageCounts&) const = default;
};

enum class RunEndKind : std::uint8_t {
  Exited,        // the compiler ended with `exitCode`
  Stopped,       // the user stopped it
  StillRunning,  // its output ended but it had not ended after the 5-second wait
};

struct RunEnd {
  RunEndKind kind = RunEndKind::Exited;
  std::uint32_t exitCode = 0;  // only for RunEndKind::Exited
};

// The summary line, UTF-8, in the form
//   "2 errors, 1 warning, 0 hints — 1.4 s — exit code 1"
// with singular nouns for a count of 1, the elapsed time rounded to tenths of
// a second, and the end as "exit code N", "stopped" or "still running after
// the 5-second wait".
std::string FormatRunSummary(const MessageCounts& counts, std::chrono::milliseconds elapsed, RunEnd end);

}  // namespace velmoran::messages
