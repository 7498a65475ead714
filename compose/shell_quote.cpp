#include "compose/shell_quote.h"

#include <algorithm>
#include <array>

namespace velmoran::compose {
namespace {

// Characters a POSIX shell takes literally in an unquoted word: ASCII
// letters and digits and a few marks, whatever the locale. A lookup, since
// every folder's every byte passes here at each composition.
bool IsShellPlain(char c) noexcept {
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = '0'; b <= '9'; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (int b = 'A'; b <= 'Z'; ++b) plain[static_cast<std::size_t>(b)] = plain[static_cast<std::size_t>(b + 32)] = true;
    for (const char m : std::string_view("%+,-./:@_")) plain[static_cast<unsigned char>(m)] = true;
    return plain;
  }();
  return kPlain[static_cast<unsigned char>(c)];
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), IsShellPlain)) return std::string(text);
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  for (const char c : text) {
    if (c == '\'') {
      quoted += R"('\'')";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace velmoran::compose
