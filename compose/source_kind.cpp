/*
 * Steps over blanks and comments to the first word of a Pascal source and maps that word to a
 * target type. Text that is empty or holds nothing but blanks still gives Program; an unclosed
 * comment gives no answer.
 */
#include "compose/source_kind.h"

#include "base/text.h"

namespace velmoran::compose {

std::optional<TargetType> TargetTypeOfSource(std::string_view text) noexcept {
  // A UTF-8 byte order mark is no part of the first word.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      ++i;
    } else if (c == '{') {
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
    } else if (text.substr(i, 2) == "(*") {
      // Searching from i + 2 keeps the "*" of "(*)" from closing the comment it opens.
      const std::size_t close = text.find("*)", i + 2);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 2;
    } else if (text.substr(i, 2) == "//") {
      const std::size_t end = text.find('\n', i);
      // Without a line end the comment takes the rest of the text, and no word can follow.
      if (end == std::string_view::npos) return std::nullopt;
      i = end + 1;
    } else {
      break;
    }
  }
  // Takes the whole identifier, so "unit1" is not mistaken for "unit".
  std::size_t end = i;
  while (end < text.size()) {
    const char c = base::LowerAscii(text[end]);
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) break;
    ++end;
  }
  const std::string_view word = text.substr(i, end - i);
  if (base::EqualsNoCase(word, "unit")) return TargetType::Unit;
  if (base::EqualsNoCase(word, "library")) return TargetType::Dll;
  return TargetType::Program;
}

}  // namespace velmoran::compose
