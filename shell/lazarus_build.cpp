#include "shell/lazarus_build.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"
#include "compose/free_pascal.h"
#include "compose/paths.h"
#include "shell/lazarus_macros.h"

namespace velmoran::shell {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool IsFalse(std::string_view value) { return base::EqualsNoCase(Trim(value), "False") || Trim(value) == "0"; }

const LazarusBuildMode* FindMode(const LazarusProject& project, std::string_view name) {
  for (const LazarusBuildMode& mode : project.buildModes)
    if (mode.name == name) return &mode;
  // The IDE matches build mode names without regard to letter case.
  for (const LazarusBuildMode& mode : project.buildModes)
    if (base::EqualsNoCase(mode.name, name)) return &mode;
  return nullptr;
}

// An .lpi folder entry or file name with its macros expanded, taken from
// the project's folder; nullopt when a macro has no value here.
std::optional<std::string> Resolved(std::string_view entry, const LazarusMacros& macros) {
  entry = Trim(entry);
  std::optional<std::string> expanded = ExpandLazarusMacros(entry, macros);
  if (!expanded) return std::nullopt;
  return ResolveForeignFolder(*expanded, macros.projectFolder);
}

// The syntax switches Lazarus passes for a project unless its file turns
// them off, in the order it passes them.
std::string ImpliedSyntaxSwitches(const LazarusProject& project) {
  const std::pair<const std::string*, char> letters[] = {
      {&project.cStyleOperator, 'c'}, {&project.allowLabel, 'g'}, {&project.useAnsiStrings, 'h'},
      {&project.cppInline, 'i'}};
  std::string on;
  for (const auto& [value, letter] : letters)
    if (!IsFalse(*value)) on += letter;
  return on.empty() ? std::string() : "-S" + on;
}

// The items of the default-mode mapping that the project's facts now place:
// its syntax switches and its required packages.
bool PlacedHere(std::string_view item) {
  for (const std::string_view name : {"CStyleOperator", "AllowLabel", "UseAnsiStrings", "CPPInline"}) {
    const std::string place = "Parsing/SyntaxOptions/" + std::string(name) + " ";
    if (item.starts_with(place)) return true;
  }
  return item.starts_with("required package ");
}

// fpc finds its own units (the FCL) by its configuration; every Lazarus
// package is built by Lazarus and has no folders the compiler could be given.
bool CompilerHasPackage(std::string_view package) { return base::EqualsNoCase(package, "FCL"); }

}  // namespace

std::string MarkedBuildMode(const LazarusProject& project) {
  for (const LazarusBuildMode& mode : project.buildModes)
    if (mode.marked) return mode.name;
  return project.buildModes.empty() ? std::string() : project.buildModes.front().name;
}

std::optional<std::string> LazarusTargetPath(const LazarusProject& project, std::string_view buildMode,
                                             std::string_view projectFolder, const compose::TargetPlatform& target) {
  const LazarusBuildMode* mode = FindMode(project, buildMode);
  if (!mode) return std::nullopt;
  LazarusMacros macros{target, std::string(projectFolder), {}};
  std::string unitOutput;
  if (!Trim(mode->unitOutputDirectory).empty()) {
    std::optional<std::string> folder = Resolved(mode->unitOutputDirectory, macros);
    if (!folder) return std::nullopt;
    unitOutput = std::move(*folder);
    macros.projectOutputFolder = unitOutput;
  }
  std::string path;
  if (!Trim(mode->targetFilename).empty()) {
    std::optional<std::string> file = Resolved(mode->targetFilename, macros);
    if (!file) return std::nullopt;
    path = std::move(*file);
  } else {
    // Without a target file name the program goes into the unit output folder.
    if (project.mainSource.empty()) return std::nullopt;
    std::string name = compose::ChangeFileExt(compose::FileNamePart(project.mainSource), "");
    path = (unitOutput.empty() ? std::string(projectFolder) : unitOutput) + "/" + name;
  }
  if (!IsFalse(mode->applyConventions) && compose::IsWindowsTarget(target) &&
      compose::FileNamePart(path).find('.') == std::string_view::npos)
    path += ".exe";
  return path;
}

std::string OwnBuildCommands(const LazarusBuildMode& mode) {
  std::vector<std::string> parts;
  if (!Trim(mode.executeBefore).empty()) parts.emplace_back(Trim(mode.executeBefore));
  if (!Trim(mode.executeAfter).empty()) parts.push_back("after it: " + std::string(Trim(mode.executeAfter)));
  const std::string_view compiler = Trim(mode.compilerPath);
  if (!compiler.empty() && !base::EqualsNoCase(compiler, "$(CompPath)"))
    parts.push_back("as its compiler: " + std::string(compiler));
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

std::string LazbuildQuestion(std::string_view commands) {
  return "This project runs before its build: " + std::string(commands) + "; Build with lazbuild?";
}

std::string LazbuildAnswerKey(std::string_view lpiPath, std::string_view commands) {
  // FNV-1a: a key any profile line can hold, whatever the path's characters.
  std::uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](std::string_view text) {
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
  };
  add(lpiPath);
  add(std::string_view("\0", 1));
  add(commands);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key = "P";
  for (int shift = 60; shift >= 0; shift -= 4) key += kDigits[(hash >> shift) & 0xF];
  return key;
}

ImportedProject MapLazarusProject(const LazarusOptions& options, const LazarusProject& project,
                                  std::string_view folder, std::string_view programName,
                                  const compose::TargetPlatform& target, std::vector<std::string>& needs) {
  ImportedProject imported = MapLazarusOptions(options, folder, programName, target);
  ProjectSettings& s = imported.settings;
  // Lazarus compiles a project whose file names no mode in ObjFPC mode, with
  // C operators, labels, ansistrings and inline (what `fpc file` lacks).
  if (Trim(options.syntaxMode).empty()) s.build.syntaxMode = compose::SyntaxMode::ObjFpc;
  if (const std::string syntax = ImpliedSyntaxSwitches(project); !syntax.empty())
    s.additionalFlags = s.additionalFlags.empty() ? syntax : syntax + " " + s.additionalFlags;
  std::vector<std::string>& unmapped = imported.unmapped;
  unmapped.erase(std::remove_if(unmapped.begin(), unmapped.end(), PlacedHere), unmapped.end());
  for (const std::string& package : project.requiredPackages)
    if (!CompilerHasPackage(package)) needs.push_back(package);
  return imported;
}

std::string PackageNeededNote(std::string_view lpiPath, std::string_view package) {
  return std::string(lpiPath) + " needs the package " + std::string(package) + ": build with lazbuild";
}

}  // namespace velmoran::shell
