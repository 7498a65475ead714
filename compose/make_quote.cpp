/*
 * Escapes text for a makefile one character at a time and, where no escape is applied, names the
 * obstacle. MakeFileName copies line breaks, "%" and "=" unchanged, so a name should be put to
 * MakeUnnameable first.
 */
#include "compose/make_quote.h"

namespace velmoran::compose {

std::string MakeRecipeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

std::string MakeValueText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '$') out += '$';
    // The backslash goes before the "#": "a#$b" becomes "a\#$$b".
    if (c == '#') out += '\\';
    out += c;
  }
  return out;
}

std::string MakeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '$') {
      out += '$';
    } else if (std::string_view(" \t:;#*?[]").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string MakeUnnameable(std::string_view name, bool asTarget) {
  if (name.find_first_of("\r\n") != std::string_view::npos) return "a line break";
  if (asTarget && name.find('%') != std::string_view::npos) return "a \"%\"";
  if (name.find('=') != std::string_view::npos) return "an \"=\"";
  if (!name.empty() && name.back() == '\\') return "a backslash at its end";
  return {};
}

}  // namespace velmoran::compose
