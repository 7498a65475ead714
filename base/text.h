#pragma once
// Byte-string rules that both the process layer and the shell follow.
#include <string_view>

namespace velmoran::base {

// True for the characters that end a folder or drive part of a path:
// backslash and colon as on Windows, and the forward slash for Linux paths.
constexpr bool IsPathDelimiter(char c) noexcept { return c == '\\' || c == ':' || c == '/'; }

// The byte with ASCII letters lower-cased; every other byte unchanged.
constexpr char LowerAscii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal when only ASCII letter case differs, as Windows compares names.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The text without the blanks, tabs and line ends at either end.
constexpr std::string_view TrimBlanks(std::string_view text) noexcept {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace velmoran::base
