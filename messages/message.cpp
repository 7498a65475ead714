#include "messages/message.h"

#include <array>
#include <cstring>

namespace velmoran::messages {
namespace {

struct Severity {
  std::string_view word;
  MessageKind kind;
};

// The words both compilers put before the colon; DCC32 has no Note.
constexpr std::array<Severity, 5> kSeverities{{{"Error", MessageKind::Error},
                                               {"Fatal", MessageKind::Fatal},
                                               {"Warning", MessageKind::Warning},
                                               {"Hint", MessageKind::Hint},
                                               {"Note", MessageKind::Note}}};

// The first letters of the severity words, by byte.
constexpr std::array<bool, 256> kSeverityStart = [] {
  std::array<bool, 256> start{};
  for (const Severity& s : kSeverities) start[static_cast<unsigned char>(s.word[0])] = true;
  return start;
}();

// The older bracketed forms; "[DCC Error]" and the like are accepted too.
constexpr std::array<Severity, 4> kBracketed{{{"Error]", MessageKind::Error},
                                              {"Fatal Error]", MessageKind::Fatal},
                                              {"Warning]", MessageKind::Warning},
                                              {"Hint]", MessageKind::Hint}}};

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Takes "Word:" (and one blank after it) off the front of `rest`.
MessageKind TakeSeverity(std::string_view& rest) noexcept {
  for (const Severity& s : kSeverities) {
    if (rest.size() > s.word.size() && rest[s.word.size()] == ':' && rest.starts_with(s.word)) {
      rest.remove_prefix(s.word.size() + 1);
      if (rest.starts_with(' ')) rest.remove_prefix(1);
      return s.kind;
    }
  }
  return MessageKind::None;
}

// Reads decimal digits of `s` from `at` on; false when there are none or the
// value does not fit.
bool TakeNumber(std::string_view s, std::size_t& at, std::uint32_t& value) noexcept {
  const std::size_t start = at;
  std::uint64_t v = 0;
  for (; at < s.size() && IsDigit(s[at]); ++at) {
    v = v * 10 + static_cast<std::uint64_t>(s[at] - '0');
    if (v > UINT32_MAX) return false;
  }
  value = static_cast<std::uint32_t>(v);
  return at > start;
}

// Whether `s` holds "(line)" or "(line,column)" ending at `close` (the index
// of its ')'); if so, fills the location and the file before the '('.
bool TakeLocation(std::string_view s, std::size_t close, Message& m) noexcept {
  const std::size_t open = s.rfind('(', close);
  if (open == std::string_view::npos) return false;
  std::size_t at = open + 1;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  if (!TakeNumber(s, at, line)) return false;
  if (at < close && s[at] == ',') {
    ++at;
    if (!TakeNumber(s, at, column)) return false;
  }
  if (at != close) return false;
  m.file = s.substr(0, open);
  m.line = line;
  m.column = column;
  return true;
}

// Splits the code off the text: DCC32's capital letter and four digits, or
// the "(5000)" message number Free Pascal prints with -vq.
void SetCodeAndText(std::string_view rest, Message& m) noexcept {
  std::size_t end = 0;
  if (rest.size() >= 5 && rest[0] >= 'A' && rest[0] <= 'Z' && IsDigit(rest[1]) && IsDigit(rest[2]) &&
      IsDigit(rest[3]) && IsDigit(rest[4]) && (rest.size() == 5 || rest[5] == ' ')) {
    m.code = rest.substr(0, 5);
    end = 5;
  } else if (rest.starts_with('(')) {
    std::size_t at = 1;
    while (at < rest.size() && at <= 6 && IsDigit(rest[at])) ++at;
    if (at > 1 && at < rest.size() && rest[at] == ')' && (at + 1 == rest.size() || rest[at + 1] == ' ')) {
      m.code = rest.substr(1, at - 1);
      end = at + 1;
    }
  }
  if (end < rest.size() && rest[end] == ' ') ++end;
  m.text = rest.substr(end);
}

// The IDE's "[dcc32 Error]", "[dcc64 Fatal Error]" and the older "[DCC
// Error]": the compiler's name before the severity.
void TakeCompilerName(std::string_view& rest) noexcept {
  if (rest.size() < 4 || (!rest.starts_with("DCC") && !rest.starts_with("dcc"))) return;
  std::size_t at = 3;
  while (at < rest.size() && ((rest[at] >= 'a' && rest[at] <= 'z') || IsDigit(rest[at]))) ++at;
  if (at < rest.size() && rest[at] == ' ') rest.remove_prefix(at + 1);
}

Message Bracketed(std::string_view line) noexcept {
  std::string_view rest = line.substr(1);
  TakeCompilerName(rest);
  Message m;
  for (const Severity& s : kBracketed) {
    if (rest.starts_with(s.word)) {
      m.kind = s.kind;
      rest.remove_prefix(s.word.size());
      break;
    }
  }
  if (m.kind == MessageKind::None) return m;
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  // "File.pas(12): text", or the text alone.
  for (std::size_t close = rest.find("):"); close != std::string_view::npos; close = rest.find("):", close + 1)) {
    if (TakeLocation(rest, close, m)) {
      rest.remove_prefix(close + 2);
      if (rest.starts_with(' ')) rest.remove_prefix(1);
      break;
    }
  }
  SetCodeAndText(rest, m);
  return m;
}

// MSBuild's form of the compiler's messages, indented under its target:
// "Unit1.pas(30): error E2003: text [C:\p\Project1.dproj]", with
// "warning", "hint warning" and "fatal error" as well. The project in
// brackets is left out of the text.
Message Msbuild(std::string_view line) noexcept {
  while (line.starts_with(' ')) line.remove_prefix(1);
  constexpr std::pair<std::string_view, MessageKind> kCategories[] = {
      {"error ", MessageKind::Error}, {"fatal error ", MessageKind::Fatal}, {"warning ", MessageKind::Warning},
      {"hint warning ", MessageKind::Hint}, {"hint ", MessageKind::Hint}};
  for (std::size_t close = line.find("): "); close != std::string_view::npos; close = line.find("): ", close + 1)) {
    std::string_view rest = line.substr(close + 3);
    MessageKind kind = MessageKind::None;
    for (const auto& [word, category] : kCategories) {
      if (rest.starts_with(word)) {
        kind = category;
        rest.remove_prefix(word.size());
        break;
      }
    }
    // The code and its colon: a capital letter and four digits.
    if (kind == MessageKind::None || rest.size() < 6 || rest[0] < 'A' || rest[0] > 'Z' || !IsDigit(rest[1]) ||
        !IsDigit(rest[2]) || !IsDigit(rest[3]) || !IsDigit(rest[4]) || rest[5] != ':')
      continue;
    Message m;
    if (!TakeLocation(line, close, m)) continue;
    // dcc's own letter decides where MSBuild's words are fewer.
    if (rest[0] == 'F') kind = MessageKind::Fatal;
    if (rest[0] == 'H') kind = MessageKind::Hint;
    m.kind = kind;
    m.code = rest.substr(0, 5);
    rest.remove_prefix(6);
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.ends_with("proj]")) {
      if (const std::size_t open = rest.rfind(" ["); open != std::string_view::npos) rest = rest.substr(0, open);
    }
    m.text = rest;
    return m;
  }
  return Message{};
}

}  // namespace

Message ParseMessage(std::string_view line) noexcept {
  Message m;
  if (line.empty()) return m;
  std::string_view rest = line;
  // Most lines are no message, and this runs on every line: the severity
  // words are tried only on a line that starts as one of them does.
  if (kSeverityStart[static_cast<unsigned char>(line[0])]) {
    if (const MessageKind kind = TakeSeverity(rest); kind != MessageKind::None) {
      m.kind = kind;
      SetCodeAndText(rest, m);
      return m;
    }
  }
  if (line.starts_with('[')) return Bracketed(line);
  // "file(line[,column]) Severity: text": the first ')' that closes a
  // location and is followed by a severity, since paths may hold parentheses.
  for (std::size_t close = line.find(") "); close != std::string_view::npos; close = line.find(") ", close + 1)) {
    rest = line.substr(close + 2);
    const MessageKind kind = TakeSeverity(rest);
    if (kind != MessageKind::None && TakeLocation(line, close, m)) {
      m.kind = kind;
      SetCodeAndText(rest, m);
      return m;
    }
  }
  return Msbuild(line);
}

bool MayBeMessage(std::string_view line) noexcept {
  if (line.empty()) return false;
  if (kSeverityStart[static_cast<unsigned char>(line[0])] || line[0] == '[') return true;
  // "file(line) Severity:" holds ") ".
  return std::memchr(line.data(), ')', line.size()) != nullptr;
}

std::string_view CompiledFile(std::string_view line) noexcept {
  if (line.starts_with("(3104) ")) line.remove_prefix(7);
  constexpr std::string_view kWord = "Compiling ";
  if (!line.starts_with(kWord)) return {};
  line.remove_prefix(kWord.size());
  if (line.starts_with("resource ")) return {};
  return line;
}

}  // namespace velmoran::messages
