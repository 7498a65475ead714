#pragma once
// The project file beside each source: every setting that belongs to that
// source, kept as Windows profile (INI) text so that it diffs and merges,
// and written with the locked, whole-file write of the configuration file.
//
// The file is the source's path with ".velmoran" for its extension
// (Hello.dpr gives Hello.velmoran). Its keys come from one table of rows,
// each naming a section, a key and the setting it holds, so a new setting is
// one row. Folder entries inside the source's folder are stored relative to
// it, as "$(SourceDir)/units", and restored against wherever the source is
// then. A rewrite changes only our keys: anything else in the file stays.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/compose.h"

namespace velmoran::shell {

// Every setting that belongs to one source. A new window, or a source
// without a project file, has these defaults.
struct ProjectSettings {
  compose::OptionState options = compose::OptionState::Defaults();
  std::string additionalFlags;
  std::vector<std::string> unitDirectories;
  std::vector<std::string> includeDirectories;
  std::string runArguments;  // what Run hands the program
  // The Build page's settings; their additionalFlags is not stored (the
  // field above is).
  compose::ProjectSettings build;
  // How a source with a Lazarus project beside it is built: kBuildWithCompiler
  // for the plain compiler; otherwise (empty) with lazbuild when it is there.
  std::string lazarusBuilder;
  // The project's build mode lazbuild builds; empty for the one the .lpi marks.
  std::string buildMode;
  // The configuration and platform of a Delphi project (.dproj) beside the
  // source; empty for the ones the file names as its own.
  std::string delphiConfiguration;
  std::string delphiPlatform;
};
inline constexpr std::string_view kBuildWithCompiler = "compiler";

// The keys of a project file by section, in the order a new file lists
// them; a numbered key is a list (Unit1, Unit2, ... up to the first missing).
struct ProjectKey {
  std::string_view section;
  std::string_view key;
  bool numbered = false;
};
std::vector<ProjectKey> ProjectFileKeys();

// Whether two settings would write the same file.
bool SameSettings(const ProjectSettings& a, const ProjectSettings& b);

// The project file of a source.
std::string ProjectPathFor(std::string_view sourcePath);

// A folder entry as stored and back, for a source in `sourceFolder` (the
// source's path up to its last "/"). Entries outside it stay as they are.
std::string StoreFolder(std::string_view entry, std::string_view sourceFolder);
std::string RestoreFolder(std::string_view stored, std::string_view sourceFolder);

// The settings a project file's text holds; a key that is absent or
// malformed keeps its default.
ProjectSettings ParseProject(std::string_view text, std::string_view sourcePath);
// `old` with every setting written into it; lines that are not ours stay.
// Throws InOutError("Unable to write to <what>") for a value that has a line
// end, which would become a line of its own.
std::string WriteProject(std::string_view old, const ProjectSettings& settings,
                         std::string_view sourcePath, std::string_view what);

// What opening a source found beside it.
struct ProjectLoad {
  ProjectSettings settings;
  bool found = false;  // a project file was there (damaged or not)
  // The file is damaged beyond keeping (binary junk, far too large): the next
  // write replaces it rather than adding to it.
  bool replace = false;
  // One line for the output console when the file was there but could not be
  // used (unreadable, not a regular file, too large, binary junk); the
  // settings are then the defaults. Also for a file that is a symbolic link.
  std::string note;
  // The file is a symbolic link, which is never written through: the
  // settings are kept for this session only. One that leads out of the
  // source's folder (or nowhere) is not read, and counts as not found.
  bool sessionOnly = false;
};
ProjectLoad LoadProject(const std::string& sourcePath);

// Writes the settings into the source's project file under the write lock,
// keeping what else the file holds, in the source's folder only and never
// through a symbolic link; `replace` writes a fresh file instead, for one
// that was damaged, after keeping that one as "<name>.bak" beside it.
// Empty when stored; otherwise one line for the output console that says
// why the settings could not be stored.
std::string StoreProject(const std::string& sourcePath, const ProjectSettings& settings, bool replace);
// StoreProject, throwing InOutError("Unable to write to <path>") when the
// settings could not be stored.
void SaveProject(const std::string& sourcePath, const ProjectSettings& settings, bool replace);

}  // namespace velmoran::shell
