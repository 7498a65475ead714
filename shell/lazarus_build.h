#pragma once
// What a Lazarus project (.lpi) says about building it beyond the options of
// its default build mode: its build modes and the program each writes, the
// packages it needs, its main source, and the syntax switches Lazarus adds
// unless the file turns them off. lazbuild is given the build mode and Run
// starts that mode's program; the plain compiler's import applies the
// implied defaults and names the packages it cannot be given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/dialect.h"
#include "shell/foreign_project.h"

namespace velmoran::shell {

// One build mode, as the file says it; absent values are empty.
struct LazarusBuildMode {
  std::string name;
  // Default="True": the mode whose options are the file's top-level ones,
  // the one lazbuild builds when told no other.
  bool marked = false;
  std::string targetFilename;         // CompilerOptions/Target/Filename
  std::string applyConventions;       // its ApplyConventions attribute
  std::string unitOutputDirectory;    // CompilerOptions/SearchPaths/UnitOutputDirectory
  // What the build runs of the project's own: Other/ExecuteBefore/Command,
  // Other/ExecuteAfter/Command and Other/CompilerPath.
  std::string executeBefore;
  std::string executeAfter;
  std::string compilerPath;
};

struct LazarusProject {
  // In the file's order; a file without build modes has one, marked, named
  // "Default", with the top-level options.
  std::vector<LazarusBuildMode> buildModes;
  // RequiredPackages, each once, as the file names them.
  std::vector<std::string> requiredPackages;
  // The main unit's Filename (the unit General/MainUnit points at, else the
  // first one); empty when the file names none.
  std::string mainSource;
  // The top-level Parsing/SyntaxOptions switches Lazarus passes unless they
  // are "False": CStyleOperator -Sc, AllowLabel -Sg, UseAnsiStrings -Sh,
  // CPPInline -Si.
  std::string cStyleOperator;
  std::string allowLabel;
  std::string useAnsiStrings;
  std::string cppInline;
};

// The name of the mode the file marks, else of its first; empty with none.
std::string MarkedBuildMode(const LazarusProject& project);

// The program `buildMode` writes, as Lazarus names it: its target file name
// (macros expanded for `target`) taken from the project's folder, or, with
// none, the main source's name in the unit output folder (else the project's
// folder); ".exe" added for a Windows target unless the file turns the
// conventions off. nullopt when the mode is unknown or a macro has no value
// outside the IDE.
std::optional<std::string> LazarusTargetPath(const LazarusProject& project, std::string_view buildMode,
                                             std::string_view projectFolder, const compose::TargetPlatform& target);

// What a build of `mode` by lazbuild runs that the project itself names:
// its commands before and after the build and a compiler of its own (not
// Lazarus's "$(CompPath)"), in words for the question asked before the
// first such build; empty when it runs nothing of its own.
std::string OwnBuildCommands(const LazarusBuildMode& mode);
// The question: "This project runs before its build: <commands>; Build with
// lazbuild?"
std::string LazbuildQuestion(std::string_view commands);
// Where velmoran.INI keeps the answer: section kLazbuildAnswers, a key made
// from the .lpi's path and the commands, so a changed command asks again.
inline constexpr std::string_view kLazbuildAnswers = "LAZBUILD";
std::string LazbuildAnswerKey(std::string_view lpiPath, std::string_view commands);

// The settings for the plain compiler from the options of the file's
// default mode (MapLazarusOptions) with what Lazarus implies on top: ObjFPC
// mode where the file names none, -Scghi but for the switches it turns off.
// `needs` gets each required package the compiler cannot be given as
// folders (all but fpc's own FCL); those no longer count as unmapped.
ImportedProject MapLazarusProject(const LazarusOptions& options, const LazarusProject& project,
                                  std::string_view folder, std::string_view programName,
                                  const compose::TargetPlatform& target, std::vector<std::string>& needs);

// The output console's line for a package the plain compiler cannot have:
// "<lpi> needs the package LazUtils: build with lazbuild".
std::string PackageNeededNote(std::string_view lpiPath, std::string_view package);

}  // namespace velmoran::shell
