#pragma once
// Settings taken from the project of another tool beside a source that has
// no project file of its own: a Lazarus .lpi (read by the window's XML reader
// into LazarusOptions) or a Delphi .dof (profile text) and .cfg (one switch a
// line). What has no place among our settings is listed, never dropped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/dialect.h"
#include "shell/project_file.h"

namespace velmoran::shell {

struct ImportedProject {
  ProjectSettings settings;
  // What could not be mapped, one item each, as the file says it.
  std::vector<std::string> unmapped;
};

// The compiler options of an .lpi (its CompilerOptions element, outside the
// build modes), each as the file spells it; absent ones are empty.
struct LazarusOptions {
  std::string otherUnitFiles;       // SearchPaths/OtherUnitFiles, ";"-separated
  std::string includeFiles;         // SearchPaths/IncludeFiles
  std::string unitOutputDirectory;  // SearchPaths/UnitOutputDirectory
  std::string targetFilename;       // Target/Filename
  std::string syntaxMode;           // Parsing/SyntaxOptions/SyntaxMode
  std::string optimizationLevel;    // CodeGeneration/Optimizations/OptimizationLevel
  std::string generateDebugInfo;    // Linking/Debugging/GenerateDebugInfo
  std::string debugInfoType;        // Linking/Debugging/DebugInfoType
  std::string useLineInfoUnit;      // Linking/Debugging/UseLineInfoUnit
  std::string libraries;            // SearchPaths/Libraries
  std::string graphicApplication;   // Linking/Options/Win32/GraphicApplication
  std::string customOptions;        // Other/CustomOptions
  // Elements the reader met that carry settings we have no place for.
  std::vector<std::string> others;
};

// `folder` is the folder of the file read: relative folders are taken from
// there. `programName` is the source's name without folder and extension: a
// target file name of another name is listed. The IDE's macros in paths are
// expanded for `target`.
ImportedProject MapLazarusOptions(const LazarusOptions& options, std::string_view folder,
                                  std::string_view programName = {}, const compose::TargetPlatform& target = {});
// Either text may be missing; with both, the .cfg's switches come last.
ImportedProject MapDelphiProject(std::optional<std::string_view> dof, std::optional<std::string_view> cfg,
                                 std::string_view folder);

// A folder entry of the other tool's file as we keep it: blanks trimmed, a
// relative one joined to `folder` (backslashes of a relative Windows entry
// turned into slashes). Empty for an empty entry.
std::string ResolveForeignFolder(std::string_view entry, std::string_view folder);

}  // namespace velmoran::shell
