#include "shell/foreign_project.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <unordered_set>

#include "base/text.h"
#include "shell/delphi_dof.h"
#include "shell/lazarus_macros.h"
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

// A list that takes each entry once, in the order first met, however long
// it grows: a hostile file may name a hundred thousand of them.
class UniqueList {
 public:
  explicit UniqueList(std::vector<std::string>& items) : items_(items), seen_(items.begin(), items.end()) {}
  void Add(std::string item) {
    if (seen_.insert(item).second) items_.push_back(std::move(item));
  }

 private:
  std::vector<std::string>& items_;
  std::unordered_set<std::string> seen_;
};

// `entry` expanded (when `macros` knows its macros); nullopt when it cannot be.
std::optional<std::string> Expanded(std::string_view entry, const LazarusMacros* macros) {
  if (entry.find("$(") == std::string_view::npos) return std::string(entry);
  return macros ? ExpandLazarusMacros(entry, *macros) : std::nullopt;
}

// Adds each ";"-separated folder once. One with a macro of the other tool
// ("$(TargetCPU)") is expanded when `macros` knows it; otherwise it has no
// meaning to the compiler and is listed instead.
void AddFolders(UniqueList& list, std::string_view joined, std::string_view folder,
                std::string_view what, std::vector<std::string>& unmapped, const LazarusMacros* macros = nullptr) {
  while (!joined.empty()) {
    const std::size_t semicolon = joined.find(';');
    const std::string_view entry = Trim(joined.substr(0, semicolon));
    joined = semicolon == std::string_view::npos ? std::string_view() : joined.substr(semicolon + 1);
    if (entry.empty()) continue;
    const std::optional<std::string> expanded = Expanded(entry, macros);
    if (!expanded) {
      unmapped.push_back(std::string(what) + " " + std::string(entry));
      continue;
    }
    list.Add(ResolveForeignFolder(*expanded, folder));
  }
}

// One folder setting; false when it has a macro that cannot be expanded (the
// setting then stays as it was). An empty entry leaves the setting alone.
bool SetFolder(std::string& setting, std::string_view entry, std::string_view folder,
               const LazarusMacros* macros = nullptr) {
  entry = Trim(entry);
  if (entry.empty()) return true;
  const std::optional<std::string> expanded = Expanded(entry, macros);
  if (!expanded) return false;
  setting = ResolveForeignFolder(*expanded, folder);
  return true;
}

std::string JoinFolders(const std::vector<std::string>& folders) {
  std::string joined;
  for (const std::string& entry : folders) joined += (joined.empty() ? "" : ";") + entry;
  return joined;
}

// Each symbol once: a .dof and its .cfg usually name the same ones.
class Defines {
 public:
  explicit Defines(std::string& defines) : defines_(defines) {
    for (std::string& symbol : compose::SplitDefines(defines)) seen_.insert(std::move(symbol));
  }
  void Add(std::string_view more) {
    for (std::string& symbol : compose::SplitDefines(more)) {
      if (!seen_.insert(symbol).second) continue;
      if (!defines_.empty()) defines_ += ';';
      defines_ += symbol;
    }
  }

 private:
  std::string& defines_;
  std::unordered_set<std::string> seen_;
};

// Delphi's local symbols ($L) go with its debug information ($D): our debug
// setting turns both on or both off, so only a different $L is listed.
struct LocalSymbols {
  std::optional<bool> on;
  std::string item;  // as the file says it
  void Set(bool value, std::string_view text) {
    on = value;
    item = text;
  }
  void Check(compose::DebugInfo debug, std::vector<std::string>& unmapped) const {
    if (!on || debug == compose::DebugInfo::Off) return;
    if (debug == compose::DebugInfo::Default || !*on) unmapped.push_back(item);
  }
};

// Delphi's optimisation is on or off; on is fpc's usual level for a build
// that is meant to be fast and still debuggable.
constexpr compose::Optimization kDelphiOptimization = compose::Optimization::Level2;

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

// What a Delphi project's lines are mapped into.
struct DelphiMapping {
  explicit DelphiMapping(ImportedProject& imported)
      : s(imported.settings),
        unmapped(imported.unmapped),
        units(imported.settings.unitDirectories),
        includes(imported.settings.includeDirectories),
        defines(imported.settings.build.defines) {}
  ProjectSettings& s;
  std::vector<std::string>& unmapped;
  UniqueList units;
  UniqueList includes;
  Defines defines;
  LocalSymbols localSymbols;
};

// One switch line of a .cfg; false when it has no place among our settings.
bool ApplyCfgSwitch(std::string_view line, DelphiMapping& m, std::string_view folder) {
  ProjectSettings& s = m.s;
  std::vector<std::string>& unmapped = m.unmapped;
  LocalSymbols& localSymbols = m.localSymbols;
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
  compose::ProjectSettings& build = s.build;
  if (line == "-$O+" || line == "-$O-") {
    build.optimization = line.back() == '+' ? kDelphiOptimization : compose::Optimization::Off;
    return true;
  }
  if (line == "-$D+" || line == "-$D-") {
    build.debugInfo = line.back() == '+' ? compose::DebugInfo::Symbols : compose::DebugInfo::Off;
    return true;
  }
  if (line == "-$L+" || line == "-$L-") {
    localSymbols.Set(line.back() == '+', line);
    return true;
  }
  if (line.starts_with("-E") || line.starts_with("-e"))
    return SetFolder(build.outputDirectory, quotedArgument(line.substr(2)), folder);
  // -N is Delphi 7's unit output folder; later versions call it -NU or -N0
  // and give -NS, -NO, -NH and -NB other meanings.
  if (line.starts_with("-NU") || line.starts_with("-N0"))
    return SetFolder(build.unitOutputDirectory, quotedArgument(line.substr(3)), folder);
  if (line.starts_with("-N") && (line.size() == 2 || std::string_view("SOHB").find(line[2]) == std::string_view::npos))
    return SetFolder(build.unitOutputDirectory, quotedArgument(line.substr(2)), folder);
  if (line.starts_with("-D") || line.starts_with("-d")) {
    m.defines.Add(quotedArgument(line.substr(2)));
    return true;
  }
  if (line.starts_with("-U") || line.starts_with("-u")) {
    AddFolders(m.units, quotedArgument(line.substr(2)), folder, "unit folder", unmapped);
    return true;
  }
  if (line.starts_with("-I") || line.starts_with("-i")) {
    AddFolders(m.includes, quotedArgument(line.substr(2)), folder, "include folder", unmapped);
    return true;
  }
  return false;
}

// Linking/Debugging: whether there is debug information, with line numbers
// in backtraces (the IDE's default) or without; its format as the switch the
// IDE passes for it.
void MapLazarusDebugging(const LazarusOptions& o, compose::ProjectSettings& build, std::string& flags,
                         std::vector<std::string>& unmapped) {
  static constexpr std::pair<std::string_view, std::string_view> kFormats[] = {
      {"dsAuto", ""}, {"dsStabs", "-gs"}, {"dsDwarf2", "-gw2"}, {"dsDwarf2Set", "-gw2 -godwarfsets"}, {"dsDwarf3", "-gw3"}};
  if (!o.generateDebugInfo.empty() && !IsTrue(o.generateDebugInfo)) {
    build.debugInfo = compose::DebugInfo::Off;
    return;
  }
  if (o.generateDebugInfo.empty() && o.debugInfoType.empty()) {
    if (!o.useLineInfoUnit.empty()) unmapped.push_back("line info unit " + o.useLineInfoUnit);
    return;
  }
  const bool lines = o.useLineInfoUnit.empty() || IsTrue(o.useLineInfoUnit);
  build.debugInfo = lines ? compose::DebugInfo::LineInfo : compose::DebugInfo::Symbols;
  if (o.debugInfoType.empty()) return;
  for (const auto& [type, switches] : kFormats) {
    if (base::EqualsNoCase(type, o.debugInfoType)) {
      AddFlags(flags, switches);
      return;
    }
  }
  unmapped.push_back("debug info type " + o.debugInfoType);
}

// Each thing once, in the order first met.
void Unique(std::vector<std::string>& items) {
  std::vector<std::string> kept;
  UniqueList unique(kept);
  for (std::string& item : items) unique.Add(std::move(item));
  items = std::move(kept);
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

ImportedProject MapLazarusOptions(const LazarusOptions& o, std::string_view folder, std::string_view programName,
                                  const compose::TargetPlatform& target) {
  ImportedProject imported;
  ProjectSettings& s = imported.settings;
  compose::ProjectSettings& build = s.build;
  std::vector<std::string>& unmapped = imported.unmapped;
  LazarusMacros macros{target, std::string(folder), {}};
  // The unit output folder first: $(ProjOutDir) in the other paths is it.
  const bool unitOutput = SetFolder(build.unitOutputDirectory, o.unitOutputDirectory, folder, &macros);
  macros.projectOutputFolder = build.unitOutputDirectory;
  UniqueList units(s.unitDirectories);
  UniqueList includes(s.includeDirectories);
  AddFolders(units, o.otherUnitFiles, folder, "unit folder", unmapped, &macros);
  AddFolders(includes, o.includeFiles, folder, "include folder", unmapped, &macros);
  std::vector<std::string> libraries;
  UniqueList libraryList(libraries);
  AddFolders(libraryList, o.libraries, folder, "library folder", unmapped, &macros);
  build.libraryDirectories = JoinFolders(libraries);
  if (!o.graphicApplication.empty()) SetTarget(s.options, IsTrue(o.graphicApplication));
  if (!unitOutput) unmapped.push_back("unit output folder " + o.unitOutputDirectory);
  // The target file's folder is the program's output folder; the file's own
  // name has no place unless it is the one fpc gives the program anyway.
  if (const std::string_view file = Trim(o.targetFilename); !file.empty()) {
    if (const std::optional<std::string> expanded = Expanded(file, &macros)) {
      const std::size_t slash = expanded->find_last_of("/\\");
      const std::string name = slash == std::string::npos ? *expanded : expanded->substr(slash + 1);
      if (slash != std::string::npos) {
        std::string out = ResolveForeignFolder(expanded->substr(0, slash == 0 ? 1 : slash), folder);
        // Beside the source is where the program goes without a folder.
        if (out != folder) build.outputDirectory = std::move(out);
      }
      if (name != programName) unmapped.push_back("target file name " + name);
    } else {
      unmapped.push_back("target file name " + std::string(file));
    }
  }
  const auto listUnless = [&](bool mapped, const char* what, const std::string& value) {
    if (!mapped && !value.empty()) unmapped.push_back(std::string(what) + " " + value);
  };
  listUnless(o.syntaxMode.empty() || compose::SetSettingText(build, compose::Setting::SyntaxMode, o.syntaxMode),
             "syntax mode", o.syntaxMode);
  if (o.optimizationLevel == "0") build.optimization = compose::Optimization::Default;
  listUnless(o.optimizationLevel == "0" ||
                 compose::SetSettingText(build, compose::Setting::Optimization, o.optimizationLevel),
             "optimization level", o.optimizationLevel);
  MapLazarusDebugging(o, build, s.additionalFlags, unmapped);
  AddFlags(s.additionalFlags, o.customOptions);
  unmapped.insert(unmapped.end(), o.others.begin(), o.others.end());
  Unique(unmapped);
  return imported;
}

ImportedProject MapDelphiProject(std::optional<std::string_view> dof, std::optional<std::string_view> cfg,
                                 std::string_view folder) {
  ImportedProject imported;
  DelphiMapping m(imported);
  ProjectSettings& s = imported.settings;
  compose::ProjectSettings& build = s.build;
  std::vector<std::string>& unmapped = imported.unmapped;
  LocalSymbols& localSymbols = m.localSymbols;
  if (dof) {
    const auto value = [&](const char* section, const char* key) {
      return FindProfileValue(*dof, section, key);
    };
    const auto item = [](const char* section, const char* key, const std::string& v) {
      return std::string(section) + "/" + key + "=" + v;
    };
    if (const auto hints = value("Compiler", "ShowHints")) s.options[Option::Hints] = *hints == "1";
    if (const auto warnings = value("Compiler", "ShowWarnings")) s.options[Option::Warnings] = *warnings == "1";
    if (const auto console = value("Linker", "ConsoleApp")) SetTarget(s.options, *console == "0");
    if (const auto map = value("Linker", "MapFile")) s.options[Option::DetailedMapFile] = *map == "3";
    if (const auto search = value("Directories", "SearchPath")) {
      // Delphi looks for units and include files along the one search path.
      AddFolders(m.units, *search, folder, "search folder", unmapped);
      AddFolders(m.includes, *search, folder, "search folder", unmapped);
    }
    const std::pair<const char*, std::string*> folders[] = {{"OutputDir", &build.outputDirectory},
                                                             {"UnitOutputDir", &build.unitOutputDirectory}};
    for (const auto& [key, setting] : folders)
      if (const auto v = value("Directories", key); v && !SetFolder(*setting, *v, folder))
        unmapped.push_back(item("Directories", key, *v));
    if (const auto conditionals = value("Directories", "Conditionals")) m.defines.Add(*conditionals);
    if (const auto run = value("Parameters", "RunParams")) s.runArguments = *run;
    if (const auto o = value("Compiler", "O")) {
      if (*o == "0" || *o == "1")
        build.optimization = *o == "1" ? kDelphiOptimization : compose::Optimization::Off;
      else
        unmapped.push_back(item("Compiler", "O", *o));
    }
    if (const auto d = value("Compiler", "D")) {
      if (*d == "0" || *d == "1")
        build.debugInfo = *d == "1" ? compose::DebugInfo::Symbols : compose::DebugInfo::Off;
      else
        unmapped.push_back(item("Compiler", "D", *d));
    }
    if (const auto l = value("Compiler", "L"); l && (*l == "0" || *l == "1")) localSymbols.Set(*l == "1", item("Compiler", "L", *l));
    if (const auto v = value("Directories", "PackageDLLOutputDir"); v && !v->empty())
      unmapped.push_back(item("Directories", "PackageDLLOutputDir", *v));
    // Every other setting of the file is listed as it stands there.
    for (std::string& other : UnreadDofSettings(*dof)) unmapped.push_back(std::move(other));
  }
  if (cfg) {
    std::string_view text = *cfg;
    while (!text.empty()) {
      const std::size_t end = text.find_first_of("\r\n");
      const std::string_view line = Trim(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (line.empty()) continue;
      if (!ApplyCfgSwitch(line, m, folder)) unmapped.emplace_back(line);
    }
  }
  localSymbols.Check(build.debugInfo, unmapped);
  Unique(unmapped);
  return imported;
}

}  // namespace velmoran::shell
