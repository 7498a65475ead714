// Checks the message parser on arbitrary lines: every part lies inside the
// line, the location is the digits before the severity, a line without a
// kind has no parts, and the text runs to the end of the line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "messages/message.h"

using namespace velmoran::messages;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "message parser: %s\n", what);
    std::abort();
  }
}

bool Inside(std::string_view part, std::string_view line) {
  if (part.empty()) return true;
  return part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size();
}

// The decimal value of the digits at `at`, moving `at` past them.
std::uint64_t Digits(std::string_view s, std::size_t& at) {
  std::uint64_t v = 0;
  const std::size_t start = at;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') v = v * 10 + static_cast<std::uint64_t>(s[at++] - '0');
  Check(at > start && at - start <= 64, "a location without digits");
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const Message m = ParseMessage(line);
  if (m.kind == MessageKind::None) {
    Check(m.file.empty() && m.code.empty() && m.text.empty() && m.line == 0 && m.column == 0, "parts without a kind");
    return 0;
  }
  Check(MayBeMessage(line), "the quick look passed over a message");
  Check(Inside(m.file, line) && Inside(m.code, line) && Inside(m.text, line), "a part outside the line");
  Check(m.text.data() + m.text.size() == line.data() + line.size(), "the text stops before the end");
  Check(m.code.empty() || m.code.data() + m.code.size() <= m.text.data(), "the code after the text");
  // A location follows the file (which starts the line, or the bracket)
  // directly as "(line" or "(line,column".
  if (!m.file.empty() || m.line != 0) {
    std::size_t at = static_cast<std::size_t>(m.file.data() - line.data()) + m.file.size();
    if (m.file.empty()) at = line.find('(');
    Check(at < line.size() && line[at] == '(', "no parenthesis after the file");
    ++at;
    Check(Digits(line, at) == m.line, "the line is not the digits");
    if (at < line.size() && line[at] == ',') {
      ++at;
      Check(Digits(line, at) == m.column, "the column is not the digits");
    } else {
      Check(m.column == 0, "a column without digits");
    }
    Check(at < line.size() && line[at] == ')', "the location is not closed");
  }
  return 0;
}
