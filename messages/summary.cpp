#include "messages/summary.h"

#include <string_view>

namespace velmoran::messages {

void MessageCounts::Add(MessageKind kind) noexcept {
  switch (kind) {
    case MessageKind::Error:
    case MessageKind::Fatal:
      ++errors;
      break;
    case MessageKind::Warning:
      ++warnings;
      break;
    case MessageKind::Hint:
    case MessageKind::Note:
      ++hints;
      break;
    case MessageKind::None:
      break;
  }
}

namespace {

void AppendCount(std::string& out, std::size_t count, std::string_view noun) {
  out += std::to_string(count);
  out += ' ';
  out += noun;
  if (count != 1) out += 's';
}

}  // namespace

std::string FormatRunSummary(const MessageCounts& counts, std::chrono::milliseconds elapsed, RunEnd end) {
  std::string out;
  AppendCount(out, counts.errors, "error");
  out += ", ";
  AppendCount(out, counts.warnings, "warning");
  out += ", ";
  AppendCount(out, counts.hints, "hint");
  // Tenths rounded half up; a negative duration (a clock step) shows as 0.
  const long long ms = elapsed.count() < 0 ? 0 : static_cast<long long>(elapsed.count());
  const long long tenths = (ms + 50) / 100;
  out += " — ";
  out += std::to_string(tenths / 10);
  out += '.';
  out += std::to_string(tenths % 10);
  out += " s — ";
  switch (end.kind) {
    case RunEndKind::Exited:
      out += "exit code ";
      out += std::to_string(end.exitCode);
      break;
    case RunEndKind::Stopped:
      out += "stopped";
      break;
    case RunEndKind::StillRunning:
      out += "still running after the 5-second wait";
      break;
  }
  return out;
}

}  // namespace velmoran::messages
