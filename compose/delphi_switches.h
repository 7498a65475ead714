#pragma once
// The switches a Delphi project's settings (compose/delphi_options.h) give
// today's dcc32/dcc64 and Free Pascal.
#include <optional>
#include <string>
#include <vector>

#include "compose/delphi_options.h"
#include "compose/dialect.h"
#include "compose/project_settings.h"

namespace velmoran::compose {

// Where include files, objects and resources are looked for: the project's
// own lists, or where units are, as the IDE's build looks.
const std::vector<std::string>& IncludeSearchPath(const DelphiOptions& options) noexcept;
const std::vector<std::string>& ObjectSearchPath(const DelphiOptions& options) noexcept;
const std::vector<std::string>& ResourceSearchPath(const DelphiOptions& options) noexcept;

// The list joined by ";", each item followed by ";" as the window's folder
// lists are joined, so the window's entries can follow.
std::string JoinedWithSemicolons(const std::vector<std::string>& items);

// dcc's switches but the include and unit folders (which join the window's
// lists): " --no-config -$O- ... -NSWinapi;System.Win".
void AppendDelphiSwitches(std::string& out, const DelphiOptions& options);

// The project's folder written with slashes: fpc on Linux takes a backslash
// for part of a name.
std::string SlashedFolder(std::string_view folder);

// fpc's arguments for the same settings, the syntax mode and the folder
// lists aside (their own places on the line).
void AppendDelphiArguments(std::vector<std::string>& args, const DelphiOptions& options,
                           const TargetPlatform& target);
// The include (-Fi) and unit (-Fu) folders of the project for fpc.
std::vector<std::string> DelphiIncludeArguments(const DelphiOptions& options);
std::vector<std::string> DelphiUnitArguments(const DelphiOptions& options);

// The folders the program and the compiled units go to: the settings'
// when they name one, else the Delphi project's (with slashes), else empty.
std::string ProgramFolder(const ProjectSettings& settings, const std::optional<DelphiOptions>& delphi);
std::string UnitFolder(const ProjectSettings& settings, const std::optional<DelphiOptions>& delphi);

// What of the project fpc is not given, by the property's name, for the
// output console.
std::vector<std::string> NotForFreePascal(const DelphiOptions& options, const TargetPlatform& target);

}  // namespace velmoran::compose
