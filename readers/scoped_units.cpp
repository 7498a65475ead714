// Whether a source needs the dotted unit names of today's Delphi RTL, and
// whether the fpc at hand has them.
#include <array>
#include <charconv>

#include "base/text.h"
#include "readers/delphi_project.h"

namespace velmoran::readers {
namespace {

// The scopes of Delphi's own units; a project's own dotted units are found
// by fpc 3.2.2 through -FN and the unit folders.
constexpr std::array<std::string_view, 9> kRtlScopes{
    {"System.", "Winapi.", "Vcl.", "Data.", "Xml.", "Soap.", "Web.", "FMX.", "Posix."}};

bool IsWordChar(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

}  // namespace

std::string FirstScopedRtlUnit(std::string_view source) {
  bool inUses = false;
  std::size_t at = 0;
  while (at < source.size()) {
    const char c = source[at];
    // Comments and strings say nothing of the units used.
    if (c == '{') {
      const std::size_t end = source.find('}', at);
      at = end == std::string_view::npos ? source.size() : end + 1;
    } else if (c == '(' && at + 1 < source.size() && source[at + 1] == '*') {
      const std::size_t end = source.find("*)", at + 2);
      at = end == std::string_view::npos ? source.size() : end + 2;
    } else if (c == '/' && at + 1 < source.size() && source[at + 1] == '/') {
      const std::size_t end = source.find('\n', at);
      at = end == std::string_view::npos ? source.size() : end + 1;
    } else if (c == '\'') {
      const std::size_t end = source.find('\'', at + 1);
      at = end == std::string_view::npos ? source.size() : end + 1;
    } else if (c == ';') {
      inUses = false;
      ++at;
    } else if (IsWordChar(c)) {
      const std::size_t begin = at;
      while (at < source.size() && IsWordChar(source[at])) ++at;
      const std::string_view word = source.substr(begin, at - begin);
      if (base::EqualsNoCase(word, "uses")) {
        inUses = true;
      } else if (inUses) {
        for (const std::string_view scope : kRtlScopes)
          if (word.size() > scope.size() && base::EqualsNoCase(word.substr(0, scope.size()), scope))
            return std::string(word);
      }
    } else {
      ++at;
    }
  }
  return {};
}

bool FpcHasScopedRtl(std::string_view version) {
  int major = 0;
  int minor = 0;
  const char* end = version.data() + version.size();
  auto [next, ec] = std::from_chars(version.data(), end, major);
  if (ec != std::errc() || next == end || *next != '.') return true;  // not understood: say nothing
  if (std::from_chars(next + 1, end, minor).ec != std::errc()) return true;
  return major > 3 || (major == 3 && minor >= 3);
}

std::string ScopedRtlNote(std::string_view version, std::string_view unit) {
  return "fpc " + std::string(version) + " has no dotted unit names in its RTL, so uses " + std::string(unit) +
         " fails: build with fpc 3.3 or later, or name the unit without its scope.";
}

}  // namespace velmoran::readers
