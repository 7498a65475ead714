/*
 * Turns project settings into stored text and back, and splits the list-like texts into pieces. A
 * stored key goes through SettingForKey to a Setting, which SetSettingText then uses to pick the
 * field; SettingText is the way out. Enumerations travel as words from the tables in the header,
 * whose positions must match the enumerators' values.
 */
#include "compose/project_settings.h"

#include "base/text.h"

namespace velmoran::compose {
namespace {

// The index of the matching word becomes the enumerator, so "objfpc" at index 2 gives
// SyntaxMode::ObjFpc. Without a match the field is not touched.
template <class Enum, std::size_t N>
bool SetFromWord(Enum& field, const std::array<std::string_view, N>& words, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (base::EqualsNoCase(words[i], text)) {
      field = static_cast<Enum>(i);
      return true;
    }
  }
  return false;
}

// The value indexes the table unchecked, so it must be one of the declared enumerators.
template <class Enum, std::size_t N>
std::string WordOf(Enum value, const std::array<std::string_view, N>& words) {
  return std::string(words[static_cast<std::size_t>(value)]);
}

// Every character of `separators` splits on its own. "a;;b;" gives "a" and "b": the gap and the
// end yield empty pieces, which are skipped.
std::vector<std::string> SplitAt(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  // At begin == size the search finds nothing, end becomes size, and the next begin passes it,
  // which ends the loop.
  while (begin <= text.size()) {
    std::size_t end = text.find_first_of(separators, begin);
    if (end == std::string_view::npos) end = text.size();
    if (end > begin) pieces.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return pieces;
}

}  // namespace

// Without a default label, a compiler can warn when a new Setting has no case here. The last
// return serves values outside the enumeration.
std::string SettingText(const ProjectSettings& settings, Setting setting) {
  switch (setting) {
    case Setting::SyntaxMode: return WordOf(settings.syntaxMode, kSyntaxModeWords);
    case Setting::AdditionalFlags: return settings.additionalFlags;
    case Setting::Defines: return settings.defines;
    case Setting::DebugInfo: return WordOf(settings.debugInfo, kDebugInfoWords);
    case Setting::Optimization: return WordOf(settings.optimization, kOptimizationWords);
    case Setting::OutputDirectory: return settings.outputDirectory;
    case Setting::UnitOutputDirectory: return settings.unitOutputDirectory;
    case Setting::LibraryDirectories: return settings.libraryDirectories;
    case Setting::UnitScopeNames: return settings.unitScopeNames;
  }
  return {};
}

// The enumerations can refuse a text; the free texts take anything, an empty one included. For an
// enumeration, "" matches the first word and so sets Default.
bool SetSettingText(ProjectSettings& settings, Setting setting, std::string_view text) {
  switch (setting) {
    case Setting::SyntaxMode: return SetFromWord(settings.syntaxMode, kSyntaxModeWords, text);
    case Setting::AdditionalFlags: settings.additionalFlags = text; return true;
    case Setting::Defines: settings.defines = text; return true;
    case Setting::DebugInfo: return SetFromWord(settings.debugInfo, kDebugInfoWords, text);
    case Setting::Optimization: return SetFromWord(settings.optimization, kOptimizationWords, text);
    case Setting::OutputDirectory: settings.outputDirectory = text; return true;
    case Setting::UnitOutputDirectory: settings.unitOutputDirectory = text; return true;
    case Setting::LibraryDirectories: settings.libraryDirectories = text; return true;
    case Setting::UnitScopeNames: settings.unitScopeNames = text; return true;
  }
  return false;
}

std::optional<Setting> SettingForKey(std::string_view key) noexcept {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    // The position in kSettingKeys is the Setting's value, so the two must keep the same order.
    if (base::EqualsNoCase(kSettingKeys[i], key)) return static_cast<Setting>(i);
  }
  return std::nullopt;
}

std::vector<std::string> SplitDefines(std::string_view text) { return SplitAt(text, "; ,\t\r\n"); }

std::vector<std::string> SplitDirectories(std::string_view text) { return SplitAt(text, ";"); }

// Walks the text once, gathering pieces into `word` until an unquoted blank ends it. `inWord`
// tells an empty quoted word from no word at all: a'b c'd gives the one word "ab cd", and '' gives
// one empty word.
SplitWords SplitShellWords(std::string_view text) {
  SplitWords result;
  std::string word;
  bool inWord = false;
  std::size_t i = 0;
  const auto end = text.size();
  while (i < end) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) result.words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word.
      word.clear();
      inWord = false;
      ++i;
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) {
        result.error = "unbalanced single quote";
        break;
      }
      word.append(text.substr(i + 1, close - i - 1));
      // Set even when the quotes hold nothing, so that '' still counts as a word.
      inWord = true;
      i = close + 1;
    } else if (c == '"') {
      inWord = true;
      ++i;
      bool closed = false;
      while (i < end) {
        const char d = text[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        // Before any other character the backslash itself stays: "a\b" in double quotes keeps all
        // three characters.
        if (d == '\\' && i + 1 < end && std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos) {
          // An escaped newline disappears together with its backslash.
          if (text[i + 1] != '\n') word += text[i + 1];
          i += 2;
          continue;
        }
        word += d;
        ++i;
      }
      if (!closed) {
        result.error = "unbalanced double quote";
        break;
      }
    } else if (c == '\\') {
      if (i + 1 >= end) {
        result.error = "a backslash ends the text";
        break;
      }
      // A backslash-newline joins lines; any other character is kept.
      if (text[i + 1] != '\n') {
        word += text[i + 1];
        // Not set for a joined line, so a backslash-newline between blanks makes no empty word.
        inWord = true;
      }
      i += 2;
    } else {
      word += c;
      inWord = true;
      ++i;
    }
  }
  if (!result.error.empty()) {
    // On an error the words split so far are dropped, so callers get no half of a list.
    result.words.clear();
    return result;
  }
  // The last word has no blank after it to push it.
  if (inWord) result.words.push_back(std::move(word));
  return result;
}

}  // namespace velmoran::compose
