/*
 * Maps evaluated properties onto DelphiOptions through tables that pair a property name with a
 * pointer to the field it fills. Each name the evaluation set is looked up in the tables by kind
 * of value, then among the structural names and the markers. What matches nothing, or matches but
 * has an unreadable value, goes to notMapped, and the field concerned keeps its initial value.
 * Supporting another property of an existing kind takes a row in its table and the array's size
 * raised by one.
 */
#include "readers/delphi_project_options.h"

#include <array>
#include <string_view>

#include "base/text.h"

namespace velmoran::readers {
namespace {

using base::EqualsNoCase;
using compose::DelphiOptions;
using compose::Toggle;

struct ListRow {
  std::string_view property;
  std::vector<std::string> DelphiOptions::*field;
};
constexpr std::array<ListRow, 7> kLists{{
    {"DCC_Namespace", &DelphiOptions::unitScopeNames},
    {"DCC_Define", &DelphiOptions::defines},
    {"DCC_UnitAlias", &DelphiOptions::unitAliases},
    {"DCC_UnitSearchPath", &DelphiOptions::unitSearchPath},
    {"DCC_IncludePath", &DelphiOptions::includePath},
    {"DCC_ObjPath", &DelphiOptions::objectPath},
    {"DCC_ResourcePath", &DelphiOptions::resourcePath},
}};

struct TextRow {
  std::string_view property;
  std::string DelphiOptions::*field;
};
constexpr std::array<TextRow, 5> kTexts{{
    {"DCC_ExeOutput", &DelphiOptions::exeOutput},
    {"DCC_DcuOutput", &DelphiOptions::dcuOutput},
    {"DCC_BplOutput", &DelphiOptions::bplOutput},
    {"DCC_DcpOutput", &DelphiOptions::dcpOutput},
    {"DCC_ImageBase", &DelphiOptions::imageBase},
}};

struct ToggleRow {
  std::string_view property;
  Toggle DelphiOptions::*field;
};
constexpr std::array<ToggleRow, 7> kToggles{{
    {"DCC_Optimize", &DelphiOptions::optimize},
    {"DCC_RangeChecking", &DelphiOptions::rangeChecks},
    {"DCC_IntegerOverflowCheck", &DelphiOptions::overflowChecks},
    {"DCC_AssertionsAtRuntime", &DelphiOptions::assertions},
    {"DCC_LocalDebugSymbols", &DelphiOptions::localSymbols},
    {"DCC_GenerateStackFrames", &DelphiOptions::stackFrames},
    {"DCC_ConsoleTarget", &DelphiOptions::consoleTarget},
}};

// Levels written as digits; DCC_DebugInformation also as true/false, as
// Delphi 2007 wrote it.
struct LevelRow {
  std::string_view property;
  int DelphiOptions::*field;
  // The largest digit accepted. A highest of 2 also admits the words true, stored as 2, and false,
  // stored as 0.
  int highest;
};
constexpr std::array<LevelRow, 3> kLevels{{
    {"DCC_DebugInformation", &DelphiOptions::debugInformation, 2},
    {"DCC_SymbolReferenceInfo", &DelphiOptions::symbolReferences, 2},
    {"DCC_MapFile", &DelphiOptions::mapFile, 3},
}};

// Read for their meaning elsewhere, or structure: never listed.
constexpr std::array<std::string_view, 9> kStructure{{
    "Config", "Platform", "CfgParent", "ProjectGuid", "ProjectVersion", "MainSource", "TargetedPlatforms",
    "UsePackages", "DCC_UsePackage"}};

// Blanks around an item are trimmed and empty items dropped: "System; Vcl;;" gives "System" and
// "Vcl". The loop also runs with `begin` equal to the size, which is the empty piece after a final
// semicolon, and ends when `begin` passes it.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(';', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = base::TrimBlanks(text.substr(begin, end - begin));
    if (!item.empty()) items.emplace_back(item);
    begin = end + 1;
  }
  return items;
}

// True for a marker itself or for marker, underscore and platform: with marker "Cfg_2" and
// platform "Win64", both "Cfg_2" and "Cfg_2_Win64" match, while "Cfg_2_Foo" does not.
bool IsMarker(std::string_view name, const std::vector<std::string>& markers,
              const std::vector<std::string>& platforms) {
  for (const std::string& marker : markers) {
    if (EqualsNoCase(name, marker)) return true;
    // The length test comes first, so that the index after the marker is in range. The underscore
    // test keeps marker "Cfg_1" from claiming "Cfg_10_Win32", whose sixth character is '0'.
    if (name.size() <= marker.size() + 1 || !EqualsNoCase(name.substr(0, marker.size()), marker) ||
        name[marker.size()] != '_')
      continue;
    for (const std::string& platform : platforms)
      if (EqualsNoCase(name.substr(marker.size() + 1), platform)) return true;
  }
  return false;
}

}  // namespace

DelphiOptions MapDelphiProperties(const MsbuildEvaluation& evaluation, const std::vector<std::string>& markers,
                                  const std::vector<std::string>& platforms, std::vector<std::string>& notMapped) {
  DelphiOptions options;
  for (const std::string& name : evaluation.SetNames()) {
    // Needs a name of its own because `trimmed` is only a view into it.
    const std::string value = evaluation.Value(name).value_or("");
    const std::string_view trimmed = base::TrimBlanks(value);
    bool known = false;
    // Separate from `known`, so that a property with a place but a bad value is reported with that
    // value rather than by name alone.
    bool readable = true;
    for (const ListRow& row : kLists) {
      if (!EqualsNoCase(name, row.property)) continue;
      options.*row.field = SplitList(value);
      known = true;
    }
    for (const TextRow& row : kTexts) {
      if (!EqualsNoCase(name, row.property)) continue;
      options.*row.field = std::string(trimmed);
      known = true;
    }
    for (const ToggleRow& row : kToggles) {
      if (!EqualsNoCase(name, row.property)) continue;
      known = true;
      if (EqualsNoCase(trimmed, "true")) {
        options.*row.field = Toggle::On;
      } else if (EqualsNoCase(trimmed, "false")) {
        options.*row.field = Toggle::Off;
      } else {
        // An empty value counts as not set: the field stays as it was and nothing is reported.
        readable = trimmed.empty();
      }
    }
    for (const LevelRow& row : kLevels) {
      if (!EqualsNoCase(name, row.property)) continue;
      known = true;
      // With a highest of 2, "1" is stored as 1, while "3" or "12" falls through to the last
      // branch and is reported, as in "DCC_MapFile=4" for a highest of 3.
      if (trimmed.size() == 1 && trimmed[0] >= '0' && trimmed[0] <= '0' + row.highest) {
        options.*row.field = trimmed[0] - '0';
      } else if (row.highest == 2 && EqualsNoCase(trimmed, "true")) {
        options.*row.field = 2;
      } else if (row.highest == 2 && EqualsNoCase(trimmed, "false")) {
        options.*row.field = 0;
      } else {
        readable = trimmed.empty();
      }
    }
    for (const std::string_view structure : kStructure) known = known || EqualsNoCase(name, structure);
    // Asked last, since it walks through markers and platforms and matters only for names no table
    // knows.
    if (!known && IsMarker(name, markers, platforms)) known = true;
    if (!known) {
      notMapped.push_back(name);
    } else if (!readable) {
      notMapped.push_back(name + "=" + std::string(trimmed));
    }
  }
  // Runtime packages only when the project links with them.
  if (EqualsNoCase(base::TrimBlanks(evaluation.Value("UsePackages").value_or("")), "true"))
    options.runtimePackages = SplitList(evaluation.Value("DCC_UsePackage").value_or(""));
  return options;
}

}  // namespace velmoran::readers
