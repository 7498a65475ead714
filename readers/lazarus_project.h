#pragma once
// Projects of other tools beside a source: a Lazarus .lpi read with Qt's XML
// reader, a Delphi .dof and .cfg handed to the shell's mapping.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "shell/foreign_project.h"
#include "shell/lazarus_build.h"

namespace velmoran::ui {

// The compiler options of an .lpi; nullopt with `error` set when the file
// cannot be read or is not well-formed XML.
std::optional<shell::LazarusOptions> ReadLazarusProject(const std::string& path, std::string& error);

// The build modes, required packages, main source and implied syntax
// switches of an .lpi; nullopt with `error` set as ReadLazarusProject does.
std::optional<shell::LazarusProject> ReadLazarusBuild(const std::string& path, std::string& error);

struct ForeignImport {
  shell::ImportedProject project;
  // For the output console: where the settings came from, and what could not
  // be mapped, all in one line.
  std::vector<std::string> notes;
};

// The settings of the .lpi beside `sourcePath` (same base name), else of its
// .dof and .cfg; nullopt when there is none of them. The Lazarus IDE's
// macros in paths are expanded for `target`, the compiler's.
std::optional<ForeignImport> ImportBesideSource(const std::string& sourcePath, const compose::TargetPlatform& target);

}  // namespace velmoran::ui
