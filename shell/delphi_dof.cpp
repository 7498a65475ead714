#include "shell/delphi_dof.h"

#include <algorithm>
#include <optional>

#include "base/text.h"

namespace velmoran::shell {
namespace {

using base::EqualsNoCase;

struct Key {
  std::string_view section;
  std::string_view key;
};

// What the import reads (MapDelphiProject); it lists itself what of these
// it cannot take.
constexpr Key kRead[] = {
    {"Compiler", "ShowHints"},  {"Compiler", "ShowWarnings"},       {"Compiler", "O"},
    {"Compiler", "D"},          {"Compiler", "L"},                  {"Linker", "ConsoleApp"},
    {"Linker", "MapFile"},      {"Directories", "SearchPath"},      {"Directories", "OutputDir"},
    {"Directories", "UnitOutputDir"}, {"Directories", "Conditionals"}, {"Directories", "PackageDLLOutputDir"},
    {"Parameters", "RunParams"},
};

struct Default {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// What Delphi writes for a new project: the switches at the compiler's
// defaults and the linker's usual sizes. $A is 8 since Delphi 6, 1 before.
constexpr Default kDefaults[] = {
    {"Compiler", "A", "8"}, {"Compiler", "A", "1"}, {"Compiler", "B", "0"}, {"Compiler", "C", "1"},
    {"Compiler", "E", "0"}, {"Compiler", "F", "0"}, {"Compiler", "G", "1"}, {"Compiler", "H", "1"},
    {"Compiler", "I", "1"}, {"Compiler", "J", "0"}, {"Compiler", "K", "0"}, {"Compiler", "M", "0"},
    {"Compiler", "N", "1"}, {"Compiler", "P", "1"}, {"Compiler", "Q", "0"}, {"Compiler", "R", "0"},
    {"Compiler", "S", "0"}, {"Compiler", "T", "0"}, {"Compiler", "U", "0"}, {"Compiler", "V", "1"},
    {"Compiler", "W", "0"}, {"Compiler", "X", "1"}, {"Compiler", "Y", "1"}, {"Compiler", "Z", "1"},
    {"Compiler", "UnitAliases", "WinTypes=Windows;WinProcs=Windows;DbiTypes=BDE;DbiProcs=BDE;DbiErrs=BDE;"},
    {"Linker", "OutputObjs", "0"}, {"Linker", "DebugInfo", "0"}, {"Linker", "RemoteSymbols", "0"},
    {"Linker", "MinStackSize", "16384"}, {"Linker", "MaxStackSize", "1048576"},
    {"Linker", "ImageBase", "4194304"}, {"Directories", "UsePackages", "0"},
    {"Parameters", "UseLauncher", "0"}, {"Version Info", "IncludeVerInfo", "0"},
};

// Sections of the IDE's own: its history lists, the file's version, the
// packages it loads, the language of its resources.
constexpr std::string_view kIdeSections[] = {"FileVersion", "Excluded Packages", "Language", "Version Info Keys"};

bool IdeSection(std::string_view section) {
  if (section.size() >= 13 && EqualsNoCase(section.substr(0, 13), "HistoryLists\\")) return true;
  return std::any_of(std::begin(kIdeSections), std::end(kIdeSections),
                     [&](std::string_view s) { return EqualsNoCase(s, section); });
}

bool Read(std::string_view section, std::string_view key) {
  return std::any_of(std::begin(kRead), std::end(kRead),
                     [&](const Key& k) { return EqualsNoCase(k.section, section) && EqualsNoCase(k.key, key); });
}

bool AtDefault(std::string_view section, std::string_view key, std::string_view value) {
  if (std::any_of(std::begin(kDefaults), std::end(kDefaults), [&](const Default& d) {
        return EqualsNoCase(d.section, section) && EqualsNoCase(d.key, key) && d.value == value;
      }))
    return true;
  // The warnings, one key each: all on but the unsafe ones.
  if (EqualsNoCase(section, "Compiler") && key.size() > 1) {
    const bool unsafe = key.size() >= 6 && EqualsNoCase(key.substr(0, 6), "Unsafe");
    return value == (unsafe ? "0" : "1");
  }
  return false;
}

// A profile value as a read gives it: trimmed, one pair of quotes off.
std::string_view Unquoted(std::string_view value) {
  value = base::TrimBlanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::vector<std::string> UnreadDofSettings(std::string_view dof) {
  struct Entry {
    std::string_view section, key, value;
  };
  std::vector<Entry> entries;
  std::string_view section;
  bool usePackages = false;
  while (!dof.empty()) {
    const std::size_t end = dof.find_first_of("\r\n");
    const std::string_view line = base::TrimBlanks(dof.substr(0, end));
    dof = end == std::string_view::npos ? std::string_view() : dof.substr(end + 1);
    if (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      section = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (line.empty() || line.starts_with(';') || equals == std::string_view::npos) continue;
    const Entry entry{section, base::TrimBlanks(line.substr(0, equals)), Unquoted(line.substr(equals + 1))};
    // The first of a key counts, as a profile read takes it.
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
          return EqualsNoCase(e.section, entry.section) && EqualsNoCase(e.key, entry.key);
        }))
      continue;
    if (EqualsNoCase(section, "Directories") && EqualsNoCase(entry.key, "UsePackages")) usePackages = entry.value == "1";
    entries.push_back(entry);
  }
  std::vector<std::string> unread;
  for (const Entry& e : entries) {
    if (e.value.empty() || IdeSection(e.section) || Read(e.section, e.key) || AtDefault(e.section, e.key, e.value))
      continue;
    // The runtime packages count only when the program is built with them,
    // and the version resource only as a whole.
    if (EqualsNoCase(e.section, "Directories") && EqualsNoCase(e.key, "Packages") && !usePackages) continue;
    if (EqualsNoCase(e.section, "Version Info") && !EqualsNoCase(e.key, "IncludeVerInfo")) continue;
    unread.push_back(std::string(e.section) + "/" + std::string(e.key) + "=" + std::string(e.value));
  }
  return unread;
}

}  // namespace velmoran::shell
