#pragma once
// Turns the user's choices into the compiler's switch string, parameter
// string and command line, and into the makefile text. No window is involved:
// the window copies its control states into a CompositionInput and shows the
// Composition that Compose returns for it. These entry points choose the
// dialect's rules (compose/dcc32.cpp, compose/free_pascal.cpp) and do what
// every dialect shares.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/delphi_options.h"
#include "compose/dialect.h"
#include "compose/project_settings.h"

namespace velmoran::compose {

// The compiler options, in switch order.
enum class Option : std::uint8_t {
  BuildAll,         // -B
  Console,          // -CC
  Gui,              // -CG
  Hints,            // -H
  Warnings,         // -W
  Quiet,            // -Q
  DosFileNames,     // -P
  DetailedMapFile,  // -GD
  ObjectFile,       // -J
  CppObjectFile,    // -JP
  I386,             // -O3
  I486,             // -O4
  Pentium,          // -O5
  PentiumPro,       // -O6
};
inline constexpr std::size_t kOptionCount = 14;

// The option's default state in a new window.
bool OptionDefault(Option option) noexcept;

// The four target type buttons of the Makefile page.
enum class TargetButton : std::uint8_t { Bpl, Unit, Dll, Program };
inline constexpr std::size_t kTargetButtonCount = 4;

// The kind of file the makefile builds; None until a target button has been
// seen checked.
enum class TargetType : std::uint8_t { None = 0, Bpl = 1, Unit = 2, Dll = 3, Program = 4 };

// The on/off value of every option and target button. Exclusion within a
// radio group is the window's business; here each value stands alone.
struct OptionState {
  std::array<bool, kOptionCount> options{};
  std::array<bool, kTargetButtonCount> targets{};

  // The state of a new window: Console, Hints, Warnings, I386 and Unit on.
  static OptionState Defaults() noexcept;
  // Everything off.
  static OptionState AllOff() noexcept { return OptionState{}; }

  bool& operator[](Option o) noexcept { return options[static_cast<std::size_t>(o)]; }
  bool operator[](Option o) const noexcept { return options[static_cast<std::size_t>(o)]; }
  bool& operator[](TargetButton t) noexcept { return targets[static_cast<std::size_t>(t)]; }
  bool operator[](TargetButton t) const noexcept { return targets[static_cast<std::size_t>(t)]; }
};

// Whether a control means anything to the dialect's compiler on the target.
// The window disables a control that does not; such a control adds nothing
// to the composition whatever its state. Everything applies to DCC32.
bool OptionApplicable(Dialect dialect, const TargetPlatform& target, Option option) noexcept;
bool TargetButtonApplicable(Dialect dialect, TargetButton button) noexcept;
// The same for a build setting: DCC32 has no syntax mode and no library
// folders of the linker.
bool SettingApplicable(Dialect dialect, Setting setting) noexcept;

// What the window does differently from one dialect's compiler to the
// next; it asks these instead of naming a dialect.
struct DialectTraits {
  // The compiler starts with CommandLineComposition::arguments, never with a
  // parameter string split again.
  bool argumentList = false;
  // The batch file is a shell script, saved executable (kScriptMode).
  bool script = false;
  // The compiler is asked which platform it builds for by default, and the
  // options that apply follow the answer.
  bool probesTarget = false;
  // The target buttons follow the source's first word (program, unit, library).
  bool targetFollowsSource = false;
  // The compiler writes into the output folders of the settings but never
  // makes them, so they are made before a compile.
  bool makesOutputFolders = false;
  // The unit and include folder lists reach the compiler.
  bool directoryLists = true;
};
DialectTraits TraitsOf(Dialect dialect) noexcept;
// The caption of an option's control in the dialect; empty for the designed one.
std::string_view OptionCaption(Dialect dialect, Option option) noexcept;

// Appends every entry followed by ";".
std::string JoinDirectoryList(const std::vector<std::string>& entries);

// A directory list with its joined string kept current on every change, so
// that composing, which runs at every idle moment, never joins.
class DirectoryList {
 public:
  void Add(std::string entry);
  // Replaces every entry: the user removed, moved or edited some.
  void Assign(std::vector<std::string> entries);

  const std::vector<std::string>& Entries() const noexcept { return entries_; }
  // Always JoinDirectoryList(Entries()).
  const std::string& Joined() const noexcept { return joined_; }
  bool Empty() const noexcept { return entries_.empty(); }
  // Counts the changes: a caller that kept it knows whether the list changed
  // since without comparing every entry.
  std::uint64_t Revision() const noexcept { return revision_; }

 private:
  std::vector<std::string> entries_;
  std::string joined_;
  std::uint64_t revision_ = 0;
};

// How long a command line the system starts a compiler with. The window
// puts in the machine's figures for the compiler it runs; these defaults
// are Linux's with room for an ordinary environment.
struct CommandLineLimits {
  // The compiler is a Windows program (Wine runs it): its whole command
  // line counts, kWindowsCommandLineLimit characters at most.
  bool windows = false;
  // Linux: the longest argument in bytes, without its closing NUL.
  std::size_t argumentBytes = 131071;
  // Linux: every argument with its NUL and its pointer, within what the
  // environment leaves of the system's limit.
  std::size_t totalBytes = 1536 * 1024;
  bool operator==(const CommandLineLimits&) const = default;
};
// The longest command line Windows starts a program with, in characters,
// its closing NUL not counted.
inline constexpr std::size_t kWindowsCommandLineLimit = 32766;
// What the lazbuild dialect reads besides the options: the Lazarus project
// and how it is to be built.
struct LazarusBuild {
  // The lazbuild program; empty when there is none to use (or the user
  // compiles with the plain compiler), and then the compiler's own dialect
  // builds. A compiler named lazbuild is used when this is empty.
  std::string lazbuildPath;
  // The .lpi; empty for the source path with ".lpi".
  std::string projectPath;
  // --build-mode=; empty leaves the choice to lazbuild.
  std::string buildMode;
  // --ws=; empty for the project's own widget set.
  std::string widgetSet;
  // The program the project's build mode writes (what Run starts); empty for
  // the project's path without its extension, lazbuild's default.
  std::string targetPath;
  // The build mode names its program with a macro that has no value outside
  // the IDE: Run knows no program until a build says where it wrote one.
  bool targetUnknown = false;
  bool operator==(const LazarusBuild&) const = default;
};

// Everything a composition reads.
struct CompositionInput {
  OptionState options = OptionState::Defaults();
  // Kept as the result's target type when no target button is on.
  TargetType previousTargetType = TargetType::None;
  std::string compilerPath;
  std::string sourcePath;
  DirectoryList unitDirectories;
  DirectoryList includeDirectories;
  Dialect dialect = Dialect::Dcc32;
  // Read in the Free Pascal dialect only: the compiler's default target.
  TargetPlatform target;
  // Syntax mode, Additional Flags, defines, debug, optimisation, folders.
  ProjectSettings settings;
  // Free Pascal dialect: set when the compiler is a Windows program that
  // runs through Wine. The makefile and the shell script then start it as
  // the window does: `wine` before it, and each argument as the window hands
  // it over (its Linux paths in the Wine prefix's drive form).
  struct ThroughWine {
    std::string wine;
    std::function<std::string(const std::string&)> argument;
  };
  std::optional<ThroughWine> throughWine;
  CommandLineLimits limits;
  // Read in the lazbuild dialect only.
  LazarusBuild lazarus;
  // The Delphi project's settings for the chosen configuration and
  // platform, when the source has a .dproj; read by DCC32 and Free Pascal.
  std::optional<DelphiOptions> delphi;
};

// Free Pascal's switches from a file, one a line, read where "@<name>"
// stands among its arguments.
// The command line shows it by `name`; the run and the saved script write it
// in a new temporary folder of their own, never in the source's folder, and
// put "@" and its path at `argument` of the launch arguments.
struct ResponseFile {
  std::string name;
  std::string text;
  std::size_t argument = 0;
};

// What the compiler is started with. The parameter string is the tail of the
// command line and the switch strings are at its head, so one string holds
// them all; composing at every idle moment then costs one allocation.
struct CommandLineComposition {
  // From the target buttons: the last one on in the order Bpl, Dll, Program,
  // Unit; previousTargetType when none is on.
  TargetType targetType = TargetType::None;
  // compilerPath directly followed by Params(); also the batch file's content.
  std::string commandLine;
  // Where the parts below lie in commandLine.
  std::size_t paramsBegin = 0;
  std::size_t switchesSize = 0;
  std::size_t optionSwitchesSize = 0;

  // Switches() and the source path (DCC32: two spaces and the source path in
  // double quotes).
  std::string_view Params() const noexcept {
    return std::string_view(commandLine).substr(paramsBegin);
  }
  // The option switches, then the include and the unit directory switches
  // (DCC32: " -I" and the joined include directories, then " -U" and the
  // joined unit directories, each only when its list has an entry).
  std::string_view Switches() const noexcept {
    return std::string_view(commandLine).substr(paramsBegin, switchesSize);
  }
  // The option switches alone, without directory switches: the makefile's
  // CFLAGS. The switches of the build settings and then Additional Flags
  // end them.
  std::string_view OptionSwitches() const noexcept {
    return std::string_view(commandLine).substr(paramsBegin, optionSwitchesSize);
  }

  // Free Pascal and lazbuild (empty for DCC32): the program and its
  // arguments as it is to get them; commandLine shows them quoted for a POSIX
  // shell.
  std::vector<std::string> arguments;
  // Free Pascal only: where the -Fi and the -Fu arguments begin in arguments.
  std::size_t includeSwitchesBegin = 0;
  std::size_t unitSwitchesBegin = 0;

  // Empty, or why the settings cannot be composed (Additional Flags with an
  // unbalanced quote in the Free Pascal dialect); the command line then
  // leaves Additional Flags out, and Compile refuses with this text.
  std::string settingsError;

  // Free Pascal only: set when the arguments would not fit the limits. The
  // unit and include folder switches then go into this file, written for
  // the run and removed after it, and "@" with its name stands in their
  // place in commandLine and LaunchArguments().
  std::optional<ResponseFile> responseFile;
  std::vector<std::string> responseArguments;
  // What the compiler is started with: `arguments`, or the shorter list
  // that reads the folders from the response file.
  const std::vector<std::string>& LaunchArguments() const noexcept {
    return responseFile ? responseArguments : arguments;
  }
  // Empty, or why no compiler can be started with this command line (longer
  // than the system takes, even with a response file); Compile refuses with
  // this text, which says the length and the limit.
  std::string lineError;
};

// The command line and the makefile.
struct Composition : CommandLineComposition {
  // 11 to 14 lines.
  std::vector<std::string> makefile;
  // Empty, or why no makefile can be written for these names (a line break
  // in a name); Export Makefile refuses with this text.
  std::string makefileError;
};

// Free Pascal when the compiler's file name, letter case and extension
// ignored, is "fpc" or begins with "ppc"; lazbuild for "lazbuild"; DCC32
// otherwise. Looks at the name
// only, so it is cheap and touches no file; the window calls it whenever the
// compiler path is set.
Dialect DialectForCompiler(std::string_view compilerPath) noexcept;
// The dialect that builds: lazbuild when the window has one to use for the
// source's Lazarus project, else the compiler's.
Dialect DialectForBuild(std::string_view compilerPath, const LazarusBuild& lazarus) noexcept;

// The window's idle path needs only the command line, so it skips the makefile.
CommandLineComposition ComposeCommandLine(const CompositionInput& input);
// The target type the target buttons in `options` give: the last one on in
// the composition's order, else `previous`.
TargetType ReadTargetType(const OptionState& options, TargetType previous) noexcept;
Composition Compose(const CompositionInput& input);

// The bytes of an exported makefile: every line followed by CR LF.
std::string MakefileBytes(const std::vector<std::string>& lines);
// The same for the dialect: Free Pascal's GNU makefile ends its lines in LF.
std::string MakefileBytes(Dialect dialect, const std::vector<std::string>& lines);

// The file the makefile builds from `sourceName` for a target type; empty
// when there is none (type None, or a package for Free Pascal).
std::string TargetFileName(Dialect dialect, const TargetPlatform& target, TargetType targetType,
                           std::string_view sourceName);

// The batch file written by Save Batchfile: for DCC32 the command line's
// bytes alone; for Free Pascal a shell script ("#!/bin/sh", the command line,
// each ending in LF), to be given kScriptMode.
std::string BatchFileBytes(Dialect dialect, std::string_view commandLine);
// The same for the input: Free Pascal's and lazbuild's script changes to the
// source's folder before the command line, since the compiler runs there.
std::string BatchFileBytes(const CompositionInput& input, std::string_view commandLine);
inline constexpr unsigned kScriptMode = 0755;

// The program Run starts: for DCC32 the source path with ".EXE"; for Free
// Pascal the file fpc writes beside the source: the source path without its
// extension, or with ".exe" on a Windows target.
std::string RunTargetPath(Dialect dialect, const TargetPlatform& target, std::string_view sourcePath);
// The same, in the output folder when the settings name one (a relative
// folder is taken from the source's folder, where the compiler runs); for
// lazbuild the program the project's build mode writes.
std::string RunTargetPath(const CompositionInput& input);

}  // namespace velmoran::compose
