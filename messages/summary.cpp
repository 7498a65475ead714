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

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Takes a decimal number off the front of `s`; empty when there is none.
std::optional<std::size_t> TakeCount(std::string_view& s) noexcept {
  std::size_t at = 0;
  std::size_t value = 0;
  for (; at < s.size() && IsDigit(s[at]); ++at) {
    if (at == 9) return std::nullopt;  // no compiler counts that far
    value = value * 10 + static_cast<std::size_t>(s[at] - '0');
  }
  if (at == 0) return std::nullopt;
  s.remove_prefix(at);
  return value;
}

// The compiler states `n` for a count: it replaces what was counted since
// its last statement of it.
void Settle(std::size_t& count, std::optional<std::size_t>& settled, std::size_t n) noexcept {
  count = settled.value_or(0) + n;
  settled = count;
}

void Join(std::size_t& count, std::optional<std::size_t>& settled, std::size_t otherCount,
          const std::optional<std::size_t>& otherSettled) noexcept {
  if (!otherSettled) {
    count += otherCount;
    return;
  }
  const std::size_t before = settled.value_or(0);
  count = before + otherCount;
  settled = before + *otherSettled;
}

// fpc's closing totals: "2 warning(s) issued", after "(1021) " with -vq.
void AddTotal(MessageCounts& counts, std::string_view line) noexcept {
  if (line.starts_with('(')) {
    std::string_view rest = line.substr(1);
    if (!TakeCount(rest) || !rest.starts_with(") ")) return;
    line = rest.substr(2);
  }
  const std::optional<std::size_t> n = TakeCount(line);
  if (!n) return;
  if (line == " warning(s) issued") {
    Settle(counts.warnings, counts.settledWarnings, *n);
  } else if (line == " hint(s) issued" || line == " note(s) issued") {
    Settle(counts.hints, counts.settledHints, *n);
  }
}

// lazbuild's own messages ("Hint: (lazarus) [RunTool] ...") tell what it
// runs; of its errors, those that restate the compiler's failure ("...:
// stopped with exit code 1", "failed compiling of project ...") follow one
// the compiler counted. Only an error of its own (a broken dependency, an
// unknown build mode) counts: nothing else then says why the build failed.
bool LazbuildRestates(const Message& m) noexcept {
  if (!m.file.empty() || !m.code.empty()) return false;
  std::string_view text = m.text;
  if (text.starts_with("(lazarus) ")) {
    text.remove_prefix(10);
  } else if (text.starts_with("(lazbuild) ")) {
    text.remove_prefix(11);
  } else {
    return false;
  }
  if (m.kind != MessageKind::Error && m.kind != MessageKind::Fatal) return true;
  if (text.starts_with("failed compiling of ")) return true;
  const std::size_t stopped = text.rfind(": stopped with exit code ");
  if (stopped == std::string_view::npos) return false;
  std::string_view code = text.substr(stopped + 25);
  return TakeCount(code) && code.empty();
}

}  // namespace

void MessageCounts::AddLine(std::string_view line) noexcept {
  if (line.empty()) return;
  // Most lines are neither a message nor a total: passed over at a look.
  if (!MayBeMessage(line) && line[0] != '(' && !IsDigit(line[0])) return;
  const Message m = ParseMessage(line);
  if (LazbuildRestates(m)) return;
  switch (m.kind) {
    case MessageKind::None:
      AddTotal(*this, line);
      return;
    case MessageKind::Fatal:
      if (std::string_view text = m.text; text.starts_with("There were ")) {
        text.remove_prefix(11);
        const std::optional<std::size_t> n = TakeCount(text);
        if (n && text == " errors compiling module, stopping") {
          Settle(errors, settledErrors, *n);
          return;
        }
      }
      if (m.file.empty() && m.text == "Compilation aborted") return;
      break;
    case MessageKind::Error:
      // fpc's driver, after the compiler proper has failed.
      if (m.file.empty() && m.text.ends_with(" returned an error exitcode")) return;
      break;
    case MessageKind::Hint:
      if (m.file.empty() && (m.text.starts_with("Start of reading config file ") ||
                             m.text.starts_with("End of reading config file "))) {
        return;
      }
      break;
    default:
      break;
  }
  Add(m.kind);
}

MessageCounts& MessageCounts::operator+=(const MessageCounts& other) noexcept {
  Join(errors, settledErrors, other.errors, other.settledErrors);
  Join(warnings, settledWarnings, other.warnings, other.settledWarnings);
  Join(hints, settledHints, other.hints, other.settledHints);
  return *this;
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
    case RunEndKind::OutputLimit:
      out += "stopped: the output reached its limit of ";
      out += std::to_string(end.limitMiB);
      out += " MiB";
      break;
  }
  return out;
}

}  // namespace velmoran::messages
