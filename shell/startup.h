#pragma once
// Start-up and refresh rules of the main window, as plain functions: the
// window feeds them its state and shows what they return.
#include <cstdint>
#include <optional>
#include <string>

#include "compose/compose.h"
#include "shell/profile.h"

namespace velmoran::shell {

// Files that sit beside the executable, under its base name.
struct ProgramFiles {
  std::string iniPath;   // the executable's path with ".INI" for its extension
  std::string helpPath;  // the same with ".CHM"
};
ProgramFiles ProgramFilesFor(const std::string& executablePath);

// The executable's own full path (/proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// What start-up reads from the configuration file.
struct Configuration {
  std::string compilerPath;  // APPS/DCC32, default "DCC32.EXE"
  std::string makePath;      // APPS/MAKE, default "MAKE.EXE"
  std::int32_t left = 24;    // WINDOW/LEFT
  std::int32_t top = 16;     // WINDOW/TOP
  // TOOLS/EDITOR: the command that opens a message's file, with %f, %l and
  // %c for the file, line and column; empty for the desktop's default.
  std::string editorCommand;
  // TOOLS/CODEPAGE: the Windows code page of a Windows compiler's output.
  std::int32_t codePage = 1252;
  // WINDOW/WIDTH and WINDOW/HEIGHT: the window's size; 0 when not stored.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // TOOLS/OUTPUTLIMIT: the most output a compile may print, in MiB; 0 means
  // no limit. A compiler that prints without end is stopped there rather
  // than taking all memory.
  std::int32_t outputLimitMiB = 1024;
  // APPS/LAZBUILD: the lazbuild that builds Lazarus projects; empty for the
  // one on the PATH.
  std::string lazbuildPath;
  // APPS/DCC64: the compiler of a Delphi project's Win64 platform; empty
  // for dcc64.exe beside the configured DCC32.
  std::string dcc64Path;
};

// The keys start-up reads, in the order of Configuration's fields above
// (WIDTH and HEIGHT after the tools' first two).
inline constexpr ProfileKey kConfigurationKeys[] = {
    {"APPS", "DCC32"},   {"APPS", "MAKE"},     {"WINDOW", "LEFT"},   {"WINDOW", "TOP"},         {"TOOLS", "EDITOR"},
    {"TOOLS", "CODEPAGE"}, {"WINDOW", "WIDTH"}, {"WINDOW", "HEIGHT"}, {"TOOLS", "OUTPUTLIMIT"},
    {"APPS", "LAZBUILD"}, {"APPS", "DCC64"}};

// The file is found whatever the letter case of its name, as on Windows.
// nullopt when the configuration file does not exist: the program then needs
// configuring, nothing is read and no default applies.
std::optional<Configuration> LoadConfiguration(const std::string& iniPath);

// The lazbuild to build Lazarus projects with: `configured` (APPS/LAZBUILD;
// a bare name is looked up in PATH), else `lazbuild` on the PATH; nullopt
// when that is no program one may run.
std::optional<std::string> FindLazbuild(const std::string& configured);

// The output console's line when a source has a Lazarus project beside it
// but no lazbuild is there to build it: what is missing and what is done
// instead.
std::string LazbuildMissingNote(const std::string& lpiPath, const std::string& configured);

// Stores a tool path (key "DCC32", "MAKE" or "LAZBUILD" of section "APPS"), making the
// file's folder first when it is missing (the per-user one); throws
// InOutError("Unable to write to <iniPath>") on failure.
void StoreToolPath(const std::string& iniPath, const std::string& key, const std::string& path);

// Stores the editor command that opens a message's file (TOOLS/EDITOR),
// written so that a read gives it back as typed, quotes included. Throws as
// StoreToolPath does.
void StoreEditorCommand(const std::string& iniPath, const std::string& command);

// Stores the window's place and size (WINDOW/LEFT, TOP, WIDTH, HEIGHT),
// only into a configuration file that exists, so that a program never
// configured still asks for it at the next start. Throws InOutError as
// StoreToolPath does.
void StoreWindowPlace(const std::string& iniPath, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height);

// Everything a refresh shows.
struct Refresh {
  compose::Composition composition;
  // What Run starts: the source path with ".EXE" for DCC32, the file fpc
  // writes for Free Pascal (compose::RunTargetPath).
  std::string targetExe;
  bool runAvailable = false;
  bool compileAvailable = false;  // the source exists
};

// Composes the command line and the makefile and tests the source and the target.
Refresh RefreshState(const compose::CompositionInput& input);

// The input Compile composes the compiler's start from: the compiler and the
// source by the names they really have on disk where the existence test
// accepted another letter case (dcc32.exe for DCC32.EXE), by the rule Run
// follows. A bare compiler name is left to the search. The window keeps
// showing the command line of the names as typed.
compose::CompositionInput CompileInput(const compose::CompositionInput& input);

// How the makefile and the shell script start `compilerPath` when it is a
// Windows program run through Wine (found as a run finds it, Wine found in
// PATH): Wine's path, and each argument mapped as a run hands it over.
// Unset for a native compiler, a missing one or no Wine.
std::optional<compose::CompositionInput::ThroughWine> WineStartFor(const std::string& compilerPath);

// The program that Run starts for a source path in the DCC32 dialect.
std::string TargetExeFor(const std::string& sourcePath);

}  // namespace velmoran::shell
