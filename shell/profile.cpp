#include "shell/profile.h"

#include <cerrno>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "shell/files.h"

namespace velmoran::shell {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCRLF = "\r\n";

constexpr bool IsBlankOrControl(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

std::string_view Trim(std::string_view s) noexcept {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

using base::EqualsNoCase;
using base::LowerAscii;

// One physical line: [begin, contentEnd) is its text, [contentEnd, end) its
// terminator (CR, LF or CR LF; empty for a last line without one).
struct Line {
  std::size_t begin;
  std::size_t contentEnd;
  std::size_t end;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  // The byte-order mark belongs to no line's text, but to the first line's bytes.
  std::size_t begin = 0;
  while (pos < text.size()) {
    const std::size_t stop = text.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      return lines;
    }
    std::size_t next = stop + 1;
    if (text[stop] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({begin, stop, next});
    begin = pos = next;
  }
  return lines;
}

std::string_view TextOf(std::string_view text, const Line& line) {
  std::size_t begin = line.begin;
  if (begin == 0 && text.starts_with(kUtf8Bom)) begin = std::min(kUtf8Bom.size(), line.contentEnd);
  return text.substr(begin, line.contentEnd - begin);
}

ParsedLine Parse(std::string_view raw) {
  const std::string_view s = Trim(raw);
  ParsedLine p;
  if (s.empty() || s.front() == ';') return p;
  if (s.front() == '[') {
    std::string_view name = s.substr(1);
    if (const std::size_t close = name.rfind(']'); close != std::string_view::npos) {
      name = name.substr(0, close);
    }
    p.kind = LineKind::Section;
    p.name = Trim(name);
    return p;
  }
  const std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return p;
  p.kind = LineKind::Key;
  p.name = Trim(s.substr(0, eq));
  p.value = Trim(s.substr(eq + 1));
  return p;
}

// Where a section and a key stand in the text.
struct Location {
  bool sectionFound = false;
  std::size_t keyLine = 0;  // index of the key's line, when keyFound
  bool keyFound = false;
  std::size_t lastLineOfSection = 0;  // last non-blank line, header included
};

Location Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  Location loc;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine p = Parse(TextOf(text, lines[i]));
    if (p.kind == LineKind::Section) {
      if (inSection) break;  // the first matching section is the only one used
      if (EqualsNoCase(p.name, section)) {
        inSection = loc.sectionFound = true;
        loc.lastLineOfSection = i;
      }
      continue;
    }
    if (!inSection) continue;
    if (!Trim(TextOf(text, lines[i])).empty()) loc.lastLineOfSection = i;
    if (p.kind == LineKind::Key && EqualsNoCase(p.name, key)) {
      loc.keyFound = true;
      loc.keyLine = i;
      break;
    }
  }
  return loc;
}

std::string_view Unquote(std::string_view v) noexcept {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const Location loc = Locate(text, lines, section, key);
  if (!loc.keyFound) return std::nullopt;
  std::string_view value = Unquote(Parse(TextOf(text, lines[loc.keyLine])).value);
  if (value.size() > kMaxProfileValue) value = value.substr(0, kMaxProfileValue);
  return std::string(value);
}

std::optional<std::int32_t> ParseProfileInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  unsigned base = 10;
  if (i < value.size() && value[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == value.size()) return std::nullopt;
  // Hexadecimal takes the full 32 bits (so $FFFFFFFF is -1); decimal must fit.
  const std::uint64_t limit =
      base == 16 ? 0xFFFFFFFFull
                 : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  std::uint64_t n = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f') {
      digit = static_cast<unsigned>(LowerAscii(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    n = n * base + digit;
    if (n > limit) return std::nullopt;
  }
  const auto bits = static_cast<std::uint32_t>(negative ? (~n + 1) : n);
  return static_cast<std::int32_t>(bits);
}

std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
  auto value = FindProfileValue(text, section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

std::int32_t ReadProfileInteger(std::string_view text, std::string_view section,
                                std::string_view key, std::int32_t defaultValue) {
  const auto value = FindProfileValue(text, section, key);
  return value ? ParseProfileInt(*value).value_or(defaultValue) : defaultValue;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const Location loc = Locate(text, lines, section, key);

  std::string keyLine;
  keyLine.reserve(key.size() + value.size() + 3);
  keyLine.append(key).append("=").append(value).append(kCRLF);

  std::string out;
  out.reserve(text.size() + keyLine.size() + section.size() + 6);
  if (loc.keyFound) {
    const Line& l = lines[loc.keyLine];
    out.append(text.substr(0, l.begin)).append(keyLine).append(text.substr(l.end));
  } else if (loc.sectionFound) {
    const Line& l = lines[loc.lastLineOfSection];
    out.append(text.substr(0, l.end));
    if (l.end == l.contentEnd) out.append(kCRLF);  // that line had no line end
    out.append(keyLine).append(text.substr(l.end));
  } else {
    out.append(text);
    const bool onlyBom = text == kUtf8Bom;
    if (!text.empty() && !onlyBom && text.back() != '\n' && text.back() != '\r') out.append(kCRLF);
    out.append("[").append(section).append("]").append(kCRLF).append(keyLine);
  }
  return out;
}

std::optional<std::string> ProfileFile::Load() const { return ReadWholeFile(path_); }

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  return ReadProfileString(Load().value_or(std::string()), section, key, defaultValue);
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const {
  return ReadProfileInteger(Load().value_or(std::string()), section, key, defaultValue);
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  // A line end inside a name or value would turn into lines of their own and
  // change what the file says elsewhere.
  const auto hasLineEnd = [](std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
  };
  const std::string message = "Unable to write to " + path_;
  if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) throw InOutError(message);

  std::string text;
  if (auto loaded = Load()) {
    text = std::move(*loaded);
  } else if (errno != ENOENT) {
    // An existing file we cannot read must not be replaced by our one key.
    throw InOutError(message);
  }
  if (ReplaceFileAtomically(path_, SetProfileValue(text, section, key, value)) != WriteResult::Ok) {
    throw InOutError(message);
  }
}

}  // namespace velmoran::shell
