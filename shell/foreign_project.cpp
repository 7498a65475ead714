#include "shell/foreign_project.h"

#include <algorithm>
#include <tuple>
#include <cctype>

#include "base/text.h"
#include "shell/profile.h"

namespace velmoran::shell {
namespace {

using compose::Option;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool IsAbsolute(std::string_view path) {
  return path.starts_with('/') || path.starts_with('\\') ||
         (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

// Adds each ";"-separated folder once; one with a macro of the other tool
// ("$(TargetCPU)") has no meaning to the compiler and is listed instead.
void AddFolders(std::vector<std::string>& list, std::string_view joined, std::string_view folder,
                std::string_view what, std::vector<std::string>& unmapped) {
  while (!joined.empty()) {
    const std::size_t semicolon = joined.find(';');
    const std::string_view entry = Trim(joined.substr(0, semicolon));
    joined = semicolon == std::string_view::npos ? std::string_view() : joined.substr(semicolon + 1);
    if (entry.empty()) continue;
    if (entry.find("$(") != std::string_view::npos) {
      unmapped.push_back(std::string(what) + " " + std::string(entry));
      continue;
    }
    std::string resolved = ResolveForeignFolder(entry, folder);
    if (std::find(list.begin(), list.end(), resolved) == list.end()) list.push_back(std::move(resolved));
  }
}

void SetTarget(compose::OptionState& options, bool gui) {
  options[Option::Gui] = gui;
  options[Option::Console] = !gui;
}

void AddFlags(std::string& flags, std::string_view more) {
  std::string cleaned(Trim(more));
  std::replace_if(cleaned.begin(), cleaned.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  if (cleaned.empty()) return;
  if (!flags.empty()) flags += ' ';
  flags += cleaned;
}

bool IsTrue(std::string_view value) { return base::EqualsNoCase(value, "True") || value == "1"; }

// One switch line of a .cfg; false when it has no place among our settings.
bool ApplyCfgSwitch(std::string_view line, ProjectSettings& s, std::string_view folder,
                    std::vector<std::string>& unmapped) {
  const auto quotedArgument = [](std::string_view rest) {
    rest = Trim(rest);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return rest;
  };
  struct Flag {
    std::string_view text;
    Option option;
    bool on;
  };
  static constexpr Flag kFlags[] = {
      {"-H+", Option::Hints, true},     {"-H-", Option::Hints, false}, {"-W+", Option::Warnings, true},
      {"-W-", Option::Warnings, false}, {"-Q", Option::Quiet, true},   {"-B", Option::BuildAll, true},
      {"-GD", Option::DetailedMapFile, true}, {"-J", Option::ObjectFile, true}, {"-JP", Option::CppObjectFile, true},
  };
  for (const Flag& flag : kFlags) {
    if (line == flag.text) {
      s.options[flag.option] = flag.on;
      return true;
    }
  }
  if (base::EqualsNoCase(line, "-cc") || base::EqualsNoCase(line, "-cg")) {
    SetTarget(s.options, base::EqualsNoCase(line, "-cg"));
    return true;
  }
  if (line.starts_with("-U") || line.starts_with("-u")) {
    AddFolders(s.unitDirectories, quotedArgument(line.substr(2)), folder, "unit folder", unmapped);
    return true;
  }
  if (line.starts_with("-I") || line.starts_with("-i")) {
    AddFolders(s.includeDirectories, quotedArgument(line.substr(2)), folder, "include folder", unmapped);
    return true;
  }
  return false;
}

// Each thing once, in the order first met.
void Unique(std::vector<std::string>& items) {
  std::vector<std::string> seen;
  for (std::string& item : items)
    if (std::find(seen.begin(), seen.end(), item) == seen.end()) seen.push_back(std::move(item));
  items = std::move(seen);
}

}  // namespace

std::string ResolveForeignFolder(std::string_view entry, std::string_view folder) {
  entry = Trim(entry);
  if (entry.empty()) return {};
  if (IsAbsolute(entry)) return std::string(entry);
  std::string relative(entry);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (relative == ".") return std::string(folder);
  if (relative.starts_with("./")) relative.erase(0, 2);
  return std::string(folder) + "/" + relative;
}

ImportedProject MapLazarusOptions(const LazarusOptions& o, std::string_view folder) {
  ImportedProject imported;
  ProjectSettings& s = imported.settings;
  std::vector<std::string>& unmapped = imported.unmapped;
  AddFolders(s.unitDirectories, o.otherUnitFiles, folder, "unit folder", unmapped);
  AddFolders(s.includeDirectories, o.includeFiles, folder, "include folder", unmapped);
  AddFlags(s.additionalFlags, o.customOptions);
  if (!o.graphicApplication.empty()) SetTarget(s.options, IsTrue(o.graphicApplication));
  // The Build page's settings where the value has a place there: a syntax
  // mode fpc names, an optimisation level 1 to 4, a unit output folder
  // without Lazarus's own macros.
  const auto mapped = [&](compose::Setting setting, const std::string& value) {
    if (value.empty()) return true;
    if (value.find("$(") != std::string::npos) return false;
    return compose::SetSettingText(s.build, setting, value);
  };
  const bool unitOutput =
      mapped(compose::Setting::UnitOutputDirectory, ResolveForeignFolder(o.unitOutputDirectory, folder));
  const bool mode = mapped(compose::Setting::SyntaxMode, o.syntaxMode);
  const bool level = o.optimizationLevel == "0" || mapped(compose::Setting::Optimization, o.optimizationLevel);
  if (o.optimizationLevel == "0") s.build.optimization = compose::Optimization::Default;
  // Listed for what has no place.
  const std::tuple<const char*, const std::string*, bool> pending[] = {
      {"unit output folder", &o.unitOutputDirectory, unitOutput},
      {"target file name", &o.targetFilename, false},
      {"syntax mode", &o.syntaxMode, mode},
      {"optimization level", &o.optimizationLevel, level},
      {"debug info", &o.generateDebugInfo, false},
  };
  for (const auto& [what, value, done] : pending)
    if (!done && !value->empty()) unmapped.push_back(std::string(what) + " " + *value);
  unmapped.insert(unmapped.end(), o.others.begin(), o.others.end());
  Unique(unmapped);
  return imported;
}

ImportedProject MapDelphiProject(std::optional<std::string_view> dof, std::optional<std::string_view> cfg,
                                 std::string_view folder) {
  ImportedProject imported;
  ProjectSettings& s = imported.settings;
  std::vector<std::string>& unmapped = imported.unmapped;
  if (dof) {
    const auto value = [&](const char* section, const char* key) {
      return FindProfileValue(*dof, section, key);
    };
    if (const auto hints = value("Compiler", "ShowHints")) s.options[Option::Hints] = *hints == "1";
    if (const auto warnings = value("Compiler", "ShowWarnings")) s.options[Option::Warnings] = *warnings == "1";
    if (const auto console = value("Linker", "ConsoleApp")) SetTarget(s.options, *console == "0");
    if (const auto map = value("Linker", "MapFile")) s.options[Option::DetailedMapFile] = *map == "3";
    if (const auto search = value("Directories", "SearchPath")) {
      // Delphi looks for units and include files along the one search path.
      AddFolders(s.unitDirectories, *search, folder, "search folder", unmapped);
      AddFolders(s.includeDirectories, *search, folder, "search folder", unmapped);
    }
    const std::pair<const char*, const char*> pending[] = {
        {"Directories", "OutputDir"},   {"Directories", "UnitOutputDir"}, {"Directories", "Conditionals"},
        {"Directories", "PackageDLLOutputDir"}, {"Parameters", "RunParams"}, {"Compiler", "O"},
        {"Compiler", "D"},
    };
    for (const auto& [section, key] : pending) {
      const auto v = value(section, key);
      if (v && !v->empty()) unmapped.push_back(std::string(section) + "/" + key + "=" + *v);
    }
  }
  if (cfg) {
    std::string_view text = *cfg;
    while (!text.empty()) {
      const std::size_t end = text.find_first_of("\r\n");
      const std::string_view line = Trim(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (line.empty()) continue;
      if (!ApplyCfgSwitch(line, s, folder, unmapped)) unmapped.emplace_back(line);
    }
  }
  Unique(unmapped);
  return imported;
}

}  // namespace velmoran::shell
