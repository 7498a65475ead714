#pragma once
// A Delphi project (.dproj, the MSBuild file every Delphi since 2007
// writes): its configurations, its platforms, its main source, and what it
// asks of the compiler for the configuration and platform chosen, read by
// MSBuild's rules (readers/msbuild_evaluation.h) rather than the IDE's tree.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/delphi_options.h"
#include "readers/msbuild_evaluation.h"

namespace velmoran::readers {

// What the XML says, before evaluation.
struct DprojFile {
  // The top-level PropertyGroups, in document order.
  std::vector<MsbuildPropertyGroup> propertyGroups;
  struct Configuration {
    std::string name;  // BuildConfiguration Include="Debug"
    std::string key;   // its <Key>, the marker property: "Cfg_2", "Base"
  };
  std::vector<Configuration> configurations;
  // ProjectExtensions/BorlandProject/Platforms: each platform and whether
  // it is enabled.
  std::vector<std::pair<std::string, bool>> platforms;
  // Import elements' Project attributes as written: never followed.
  std::vector<std::string> imports;
  // Other top-level elements (Target, Choose, ...): not read.
  std::vector<std::string> others;
  // Elements below the levels read, only counted.
  bool tooDeep = false;
};

// A project file larger than this is refused; real ones are a few dozen KiB.
inline constexpr std::size_t kMaxDelphiProjectBytes = 16u << 20;

// nullopt with `error` set when the text is not well-formed XML, declares a
// DTD (no entities are ever expanded), is larger than the limit or has no
// Project element at its top.
std::optional<DprojFile> ParseDelphiProject(std::string_view bytes, std::string& error);

struct DelphiProjectContext {
  std::string projectName;  // $(MSBuildProjectName): the file's name without extension
  std::string bds;          // $(BDS): the configured Delphi's folder; empty when unknown
  std::function<std::optional<std::string>(std::string_view)> environment;
  std::function<bool(std::string_view)> exists;
};

struct DelphiProject {
  // Configuration names but Base, and the enabled platforms, in the file's order.
  std::vector<std::string> configurations;
  std::vector<std::string> platforms;
  // The file's own defaults (its Config and Platform when given none).
  std::string defaultConfiguration;
  std::string defaultPlatform;
  std::string mainSource;  // MainSource, as written
  // For the configuration and platform evaluated, named in it.
  compose::DelphiOptions options;

  // For the output console, each item once.
  std::vector<std::string> unknownMacros;     // "$(BDSLIB)"
  std::vector<std::string> importsNotFollowed;
  std::vector<std::string> notMapped;         // property names, elements not read
  std::vector<std::string> badConditions;     // conditions not understood (taken as false)
  bool valuesCut = false;                     // the expansion budget ran out
};

// Evaluates the file for `configuration` and `platform` (letter case
// ignored); an empty or unknown one is the file's default.
DelphiProject EvaluateDelphiProject(const DprojFile& file, std::string_view configuration,
                                    std::string_view platform, const DelphiProjectContext& context);

// The platform whose settings a Free Pascal build for `os` ("linux",
// "win64", `fpc -iTO`) takes: the matching one when the file has it (Linux64,
// Win64, Win32), else Win32, else the file's default.
std::string PlatformForFreePascal(const DelphiProject& project, std::string_view os, std::string_view cpu);

// The lines the output console shows for the evaluation: which
// configuration and platform, then each kind of item not followed, one line
// a kind.
std::vector<std::string> DelphiProjectNotes(const DelphiProject& project, std::string_view path);

// Reads and parses the file at `path`, a file past the size limit refused
// before it is read; nullopt with `error` set.
std::optional<DprojFile> ReadDelphiProjectFile(const std::string& path, std::string& error);

// Reads and evaluates the file at `path`; nullopt with `error` set when it
// cannot be read or parsed.
std::optional<DelphiProject> ReadDelphiProject(const std::string& path, std::string_view configuration,
                                               std::string_view platform, const DelphiProjectContext& context,
                                               std::string& error);

}  // namespace velmoran::readers

namespace velmoran::readers {

// The first unit of the Delphi RTL named with its scope in the uses
// clauses of `source` (System.SysUtils, Winapi.Windows, ...); empty when
// there is none. Comments and strings are skipped.
std::string FirstScopedRtlUnit(std::string_view source);

// Whether fpc of `version` (`fpc -iV`: "3.2.2") has the dotted unit names
// of today's Delphi RTL: 3.3 and later.
bool FpcHasScopedRtl(std::string_view version);

// The output console's line when it has not.
std::string ScopedRtlNote(std::string_view version, std::string_view unit);

}  // namespace velmoran::readers
