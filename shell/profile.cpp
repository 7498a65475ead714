#include "shell/profile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>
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

// One line that holds more than blanks and control characters (the others
// never matter): [begin, end) are its bytes with the line end, [textBegin,
// contentEnd) its text after the leading blanks.
struct Line {
  std::size_t begin = 0;
  std::size_t textBegin = 0;
  std::size_t contentEnd = 0;
  std::size_t end = 0;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// Walks the text once, line by line, without keeping the lines: runs of
// blank lines are skipped byte by byte, so even a file of nothing but line
// ends costs no more than a look at each byte. Lines end at CR, LF or CR LF.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text)
      : text_(text), pos_(text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0) {}

  bool Next(Line& line) {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    const std::size_t from = pos_;
    const std::size_t i = SkipBlanks(from);
    if (i == size) {
      pos_ = size;
      return false;
    }
    // The skipped blank lines end at the last line end of the run; the
    // byte-order mark belongs to no line's text, but to the first line's bytes.
    std::size_t begin = lineStart_;
    const std::string_view run(data + from, i - from);
    if (const std::size_t end = run.find_last_of("\r\n"); end != std::string_view::npos) begin = from + end + 1;
    const std::size_t stop = LineEnd(i);
    std::size_t next = stop;
    if (next < size && data[next++] == '\r' && next < size && data[next] == '\n') ++next;
    line = {begin, i, stop, next};
    pos_ = lineStart_ = next;
    return true;
  }

  std::string_view TextOf(const Line& line) const {
    return text_.substr(line.textBegin, line.contentEnd - line.textBegin);
  }

 private:
  // The first byte at or after `i` that is not blank or a control character;
  // eight bytes at a time while none of them can be one.
  std::size_t SkipBlanks(std::size_t i) const {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kAbove20 = 0x5F5F5F5F5F5F5F5Full;  // + 0x5F sets the top bit above 0x20
    while (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if (((word + kAbove20) | word) & kHigh) break;
      i += 8;
    }
    while (i < size && IsBlankOrControl(data[i])) ++i;
    return i;
  }

  // The next CR or LF at or after `i`, or the end. The positions found are
  // kept, so that a text with only one kind of line end is not searched to
  // its end for the other kind at every line.
  std::size_t LineEnd(std::size_t i) {
    const auto find = [this, i](char c, std::size_t& cached) {
      if (cached < i || cached == kUnknown) {
        const void* hit = std::memchr(text_.data() + i, c, text_.size() - i);
        cached = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : text_.size();
      }
      return cached;
    };
    return std::min(find('\r', nextCr_), find('\n', nextLf_));
  }

  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::string_view text_;
  std::size_t pos_;
  std::size_t lineStart_ = 0;
  std::size_t nextCr_ = kUnknown;
  std::size_t nextLf_ = kUnknown;
};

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
  bool keyFound = false;
  Line keyLine;            // when keyFound
  Line lastLineOfSection;  // last non-blank line, header included
};

Location Locate(std::string_view text, std::string_view section, std::string_view key) {
  Location loc;
  bool inSection = false;
  LineCursor cursor(text);
  Line line;
  while (cursor.Next(line)) {
    const ParsedLine p = Parse(cursor.TextOf(line));
    if (p.kind == LineKind::Section) {
      if (inSection) break;  // the first matching section is the only one used
      if (EqualsNoCase(p.name, section)) {
        inSection = loc.sectionFound = true;
        loc.lastLineOfSection = line;
      }
      continue;
    }
    if (!inSection) continue;
    loc.lastLineOfSection = line;
    if (p.kind == LineKind::Key && EqualsNoCase(p.name, key)) {
      loc.keyFound = true;
      loc.keyLine = line;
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

std::vector<std::optional<std::string>> FindProfileValues(std::string_view text,
                                                          std::span<const ProfileKey> keys) {
  enum class SectionState : unsigned char { NotYet, Inside, Done };
  std::vector<SectionState> states(keys.size(), SectionState::NotYet);
  std::vector<std::optional<std::string>> values(keys.size());
  std::size_t open = keys.size();  // keys whose section may still come or go on
  std::size_t inside = 0;          // keys whose section the lines are in
  LineCursor cursor(text);
  Line line;
  while (open > 0 && cursor.Next(line)) {
    const std::string_view raw = cursor.TextOf(line);
    const bool header = raw.front() == '[';
    // Only a section line or a line inside a wanted section needs parsing.
    if (!header && inside == 0) continue;
    const ParsedLine p = Parse(raw);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (p.kind == LineKind::Section) {
        // The first matching section is the only one used.
        if (states[i] == SectionState::Inside) {
          states[i] = SectionState::Done;
          --inside;
          if (!values[i]) --open;
        } else if (states[i] == SectionState::NotYet && EqualsNoCase(p.name, keys[i].section)) {
          states[i] = SectionState::Inside;
          ++inside;
        }
      } else if (p.kind == LineKind::Key && states[i] == SectionState::Inside && !values[i] &&
                 EqualsNoCase(p.name, keys[i].key)) {
        std::string_view value = Unquote(p.value);
        if (value.size() > kMaxProfileValue) value = value.substr(0, kMaxProfileValue);
        values[i] = std::string(value);
        --open;
      }
    }
  }
  return values;
}

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  const ProfileKey wanted{section, key};
  return std::move(FindProfileValues(text, std::span(&wanted, 1)).front());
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

std::string ProfileStringOr(std::optional<std::string> value, std::string_view defaultValue) {
  return value ? std::move(*value) : std::string(defaultValue);
}

std::int32_t ProfileIntegerOr(const std::optional<std::string>& value, std::int32_t defaultValue) {
  return value ? ParseProfileInt(*value).value_or(defaultValue) : defaultValue;
}

std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
  return ProfileStringOr(FindProfileValue(text, section, key), defaultValue);
}

std::int32_t ReadProfileInteger(std::string_view text, std::string_view section,
                                std::string_view key, std::int32_t defaultValue) {
  return ProfileIntegerOr(FindProfileValue(text, section, key), defaultValue);
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  const Location loc = Locate(text, section, key);

  std::string keyLine;
  keyLine.reserve(key.size() + value.size() + 3);
  keyLine.append(key).append("=").append(value).append(kCRLF);

  std::string out;
  out.reserve(text.size() + keyLine.size() + section.size() + 6);
  if (loc.keyFound) {
    const Line& l = loc.keyLine;
    out.append(text.substr(0, l.begin)).append(keyLine).append(text.substr(l.end));
  } else if (loc.sectionFound) {
    const Line& l = loc.lastLineOfSection;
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

std::string QuotedProfileValue(std::string_view value) {
  const bool edges = !value.empty() && (IsBlankOrControl(value.front()) || IsBlankOrControl(value.back()));
  const bool quotes = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  if (!edges && !quotes) return std::string(value);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted.append("\"").append(value).append("\"");
  return quoted;
}

std::string RemoveProfileValue(std::string_view text, std::string_view section,
                               std::string_view key) {
  const Location loc = Locate(text, section, key);
  if (!loc.keyFound) return std::string(text);
  // Blank lines before the key are not part of its line; they stay.
  std::string out(text.substr(0, loc.keyLine.begin));
  out.append(text.substr(loc.keyLine.end));
  return out;
}

namespace {

// Names compared and hashed without regard to ASCII letter case.
struct NoCaseHash {
  std::size_t operator()(std::string_view s) const noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(LowerAscii(c))) * 0x100000001b3ull;
    return static_cast<std::size_t>(h);
  }
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return EqualsNoCase(a, b); }
};
template <typename T>
using NoCaseMap = std::unordered_map<std::string_view, T, NoCaseHash, NoCaseEqual>;

// A name that a written line reads back as itself, so that the one-pass
// edit can take the line for what it was written as.
bool PlainSection(std::string_view name) noexcept {
  return Trim(name) == name && name.find_first_of("\r\n") == std::string_view::npos;
}
bool PlainKey(std::string_view name) noexcept {
  return !name.empty() && Trim(name) == name && name.front() != '[' && name.front() != ';' &&
         name.find_first_of("=\r\n") == std::string_view::npos;
}

void AppendKeyLine(std::string& out, const ProfileEdit& edit) {
  out.append(edit.key).append("=").append(edit.value).append(kCRLF);
}

// What a key line reads as: without one pair of quotes, cut at the longest value.
std::string_view ReadValue(std::string_view trimmed) noexcept {
  std::string_view value = Unquote(trimmed);
  return value.size() > kMaxProfileValue ? value.substr(0, kMaxProfileValue) : value;
}

}  // namespace

// The first section of each name (a later one of the same name is never
// read) and, in it, the first line of each key.
struct ProfileIndex::Sections {
  struct Key {
    Line line;
    std::string_view value;  // trimmed, quotes still on
  };
  struct Section {
    Line last;  // last line that is not blank, the header itself when none follows
    NoCaseMap<Key> keys;
  };
  std::vector<Section> list;
  NoCaseMap<std::size_t> byName;

  const Key* FindKey(std::string_view section, std::string_view key) const {
    const auto s = byName.find(section);
    if (s == byName.end()) return nullptr;
    const auto k = list[s->second].keys.find(key);
    return k == list[s->second].keys.end() ? nullptr : &k->second;
  }
};

ProfileIndex::ProfileIndex(std::string_view text) : text_(text), sections_(std::make_unique<Sections>()) {
  Sections::Section* current = nullptr;
  LineCursor cursor(text);
  Line line;
  while (cursor.Next(line)) {
    const ParsedLine p = Parse(cursor.TextOf(line));
    if (p.kind == LineKind::Section) {
      current = nullptr;
      if (sections_->byName.try_emplace(p.name, sections_->list.size()).second) {
        current = &sections_->list.emplace_back();
        current->last = line;
      }
      continue;
    }
    if (!current) continue;
    current->last = line;
    if (p.kind == LineKind::Key) current->keys.try_emplace(p.name, Sections::Key{line, p.value});
  }
}

ProfileIndex::~ProfileIndex() = default;

std::optional<std::string> ProfileIndex::Find(std::string_view section, std::string_view key) const {
  const Sections::Key* found = sections_->FindKey(section, key);
  if (!found) return std::nullopt;
  return std::string(ReadValue(found->value));
}

bool ProfileIndex::Has(std::string_view section, std::string_view key) const {
  return sections_->FindKey(section, key) != nullptr;
}

std::string ProfileIndex::Apply(std::span<const ProfileEdit> edits) const {
  // The one pass holds for plain names, each key once and removals after
  // every write; anything else is applied as written, one edit at a time.
  bool onePass = true;
  {
    NoCaseMap<NoCaseMap<bool>> seen;
    bool removing = false;
    for (const ProfileEdit& edit : edits) {
      if (!PlainSection(edit.section) || !PlainKey(edit.key) ||
          (!edit.remove && edit.value.find_first_of("\r\n") != std::string_view::npos) ||
          (removing && !edit.remove) || !seen[edit.section].try_emplace(edit.key, true).second) {
        onePass = false;
        break;
      }
      removing = removing || edit.remove;
    }
  }
  if (!onePass) {
    std::string text(text_);
    for (const ProfileEdit& edit : edits) {
      if (edit.remove) {
        text = RemoveProfileValue(text, edit.section, edit.key);
        continue;
      }
      if (edit.keepIfReads) {
        const auto value = FindProfileValue(text, edit.section, edit.key);
        if (value && *value == *edit.keepIfReads) continue;
      }
      text = SetProfileValue(text, edit.section, edit.key, edit.value);
    }
    return text;
  }

  // Where each edit lands: a key's own line (replaced or removed), after the
  // last line of its section, or in a section added at the end.
  struct LineEdit {
    const Line* line;
    const ProfileEdit* edit;
  };
  std::vector<LineEdit> lineEdits;
  std::vector<std::vector<const ProfileEdit*>> inserts(sections_->list.size());
  std::vector<bool> lastEdited(sections_->list.size(), false);
  std::vector<std::pair<std::string_view, std::vector<const ProfileEdit*>>> added;
  NoCaseMap<std::size_t> addedByName;
  std::size_t extra = 0;
  for (const ProfileEdit& edit : edits) {
    const auto s = sections_->byName.find(edit.section);
    if (s == sections_->byName.end()) {
      if (edit.remove) continue;
      const auto [at, fresh] = addedByName.try_emplace(edit.section, added.size());
      if (fresh) added.emplace_back(edit.section, std::vector<const ProfileEdit*>{});
      added[at->second].second.push_back(&edit);
      extra += edit.section.size() + edit.key.size() + edit.value.size() + 8;
      continue;
    }
    const Sections::Section& section = sections_->list[s->second];
    const auto k = section.keys.find(edit.key);
    if (k == section.keys.end()) {
      if (!edit.remove) inserts[s->second].push_back(&edit);
      extra += edit.key.size() + edit.value.size() + 5;
      continue;
    }
    if (!edit.remove && edit.keepIfReads && ReadValue(k->second.value) == *edit.keepIfReads) continue;
    lineEdits.push_back({&k->second.line, &edit});
    if (k->second.line.begin == section.last.begin) lastEdited[s->second] = true;
    extra += edit.key.size() + edit.value.size() + 3;
  }

  // In the order of the text: an insertion lies at the end of its section's
  // last line, after any edit of that line.
  struct Event {
    std::size_t pos;
    const LineEdit* lineEdit;  // or, when null, the insertions of `section`
    std::size_t section;
  };
  std::vector<Event> events;
  events.reserve(lineEdits.size() + sections_->list.size());
  for (const LineEdit& e : lineEdits) events.push_back({e.line->begin, &e, 0});
  for (std::size_t i = 0; i < inserts.size(); ++i)
    if (!inserts[i].empty()) events.push_back({sections_->list[i].last.end, nullptr, i});
  std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.pos != b.pos ? a.pos < b.pos : (a.lineEdit == nullptr) > (b.lineEdit == nullptr);
  });

  std::string out;
  out.reserve(text_.size() + extra);
  std::size_t copied = 0;
  for (const Event& event : events) {
    out.append(text_.substr(copied, event.pos - copied));
    copied = event.pos;
    if (event.lineEdit) {
      if (!event.lineEdit->edit->remove) AppendKeyLine(out, *event.lineEdit->edit);
      copied = event.lineEdit->line->end;
      continue;
    }
    // A last line kept without a line end gets one before the new lines; an
    // edited one was written with its own, or went with it.
    const Line& last = sections_->list[event.section].last;
    if (!lastEdited[event.section] && last.end == last.contentEnd) out.append(kCRLF);
    for (const ProfileEdit* edit : inserts[event.section]) AppendKeyLine(out, *edit);
  }
  out.append(text_.substr(copied));
  if (!added.empty()) {
    if (!out.empty() && out != kUtf8Bom && out.back() != '\n' && out.back() != '\r') out.append(kCRLF);
    for (const auto& [name, keys] : added) {
      out.append("[").append(name).append("]").append(kCRLF);
      for (const ProfileEdit* edit : keys) AppendKeyLine(out, *edit);
    }
  }
  return out;
}

std::string EditProfile(std::string_view text, std::span<const ProfileEdit> edits) {
  return ProfileIndex(text).Apply(edits);
}

std::optional<std::string> ProfileFile::Load() const { return ReadWholeFileLocked(path_); }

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
  // The change is made to the content read under the write's lock, so a key
  // that another process or an editor wrote meanwhile stays. An existing
  // file that cannot be read is never replaced by our one key.
  const WriteResult result = UpdateFile(path_, true, [&](const std::optional<std::string>& old) {
    return SetProfileValue(old.value_or(std::string()), section, key, value);
  });
  if (result != WriteResult::Ok) throw InOutError(message);
}

void ProfileFile::Write(std::span<const ProfileEdit> edits) {
  const std::string message = "Unable to write to " + path_;
  for (const ProfileEdit& edit : edits) {
    for (const std::string_view s : {edit.section, edit.key, edit.value})
      if (s.find_first_of("\r\n") != std::string_view::npos) throw InOutError(message);
  }
  const WriteResult result = UpdateFile(path_, true, [&](const std::optional<std::string>& old) {
    return EditProfile(old.value_or(std::string()), edits);
  });
  if (result != WriteResult::Ok) throw InOutError(message);
}

}  // namespace velmoran::shell
