#pragma once
// The per-source build settings beyond the option check boxes: syntax mode,
// Additional Flags, conditional defines, debug information, optimisation,
// the output folders and the library folders. One plain struct, each field
// with a default at which it adds nothing to any command line, so a source
// without settings keeps today's bytes; and one table of short stable key
// names, so the settings can be stored and read back as text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::compose {

// fpc's -M; DCC32 has a single language and no such switch.
enum class SyntaxMode : std::uint8_t { Default, Fpc, ObjFpc, Delphi, DelphiUnicode, Tp, MacPas };
inline constexpr std::size_t kSyntaxModeCount = 7;

// Default: the compiler's own; Off: none; Symbols: debug information;
// LineInfo: debug information and line numbers in run-time backtraces.
enum class DebugInfo : std::uint8_t { Default, Off, Symbols, LineInfo };
inline constexpr std::size_t kDebugInfoCount = 4;

// Default: the compiler's own; Off: none; Level1..Level4 as fpc's -O1..-O4
// (DCC32 knows only on and off: every level turns it on).
enum class Optimization : std::uint8_t { Default, Off, Level1, Level2, Level3, Level4 };
inline constexpr std::size_t kOptimizationCount = 6;

struct ProjectSettings {
  SyntaxMode syntaxMode = SyntaxMode::Default;
  // The text of "Additional Flags:": DCC32 gets it as typed; fpc gets it
  // split into words as a POSIX shell splits them.
  std::string additionalFlags;
  // Conditional symbols separated by ";", "," or blanks.
  std::string defines;
  DebugInfo debugInfo = DebugInfo::Default;
  Optimization optimization = Optimization::Default;
  // Where the program goes (DCC32 -E, fpc -FE); empty: beside the source.
  std::string outputDirectory;
  // Where compiled units go (DCC32 -N, fpc -FU); empty: the compiler's rule.
  std::string unitOutputDirectory;
  // Folders the linker searches (fpc -Fl), separated by ";".
  std::string libraryDirectories;
  // Unit scope names (DCC32 -NS, fpc -FN) separated by ";", "," or blanks:
  // today's Delphi finds SysUtils as System.SysUtils through them.
  std::string unitScopeNames;

  bool operator==(const ProjectSettings&) const = default;
};

// The settings in the order of the key table.
enum class Setting : std::uint8_t {
  SyntaxMode, AdditionalFlags, Defines, DebugInfo, Optimization, OutputDirectory,
  UnitOutputDirectory, LibraryDirectories, UnitScopeNames
};
inline constexpr std::size_t kSettingCount = 9;

// Each setting's key name for a stored project: short, stable, never
// renamed. Indexed by Setting.
inline constexpr std::array<std::string_view, kSettingCount> kSettingKeys{{
    "MODE", "FLAGS", "DEFINES", "DEBUG", "OPTIMIZE", "OUTDIR", "UNITOUTDIR", "LIBDIRS", "SCOPES"}};

// A setting as stored text: the enumerations by a fixed word ("" for
// Default: "delphi", "off", "2", ...), the texts as they are.
std::string SettingText(const ProjectSettings& settings, Setting setting);
// Reads a setting back from SettingText's form; false (and the setting
// unchanged) when the text names no value.
bool SetSettingText(ProjectSettings& settings, Setting setting, std::string_view text);
// The setting whose key is `key` (letter case ignored).
std::optional<Setting> SettingForKey(std::string_view key) noexcept;

// The stored words of each enumeration, indexed by its value.
inline constexpr std::array<std::string_view, kSyntaxModeCount> kSyntaxModeWords{{
    "", "fpc", "objfpc", "delphi", "delphiunicode", "tp", "macpas"}};
inline constexpr std::array<std::string_view, kDebugInfoCount> kDebugInfoWords{{"", "off", "on", "lines"}};
inline constexpr std::array<std::string_view, kOptimizationCount> kOptimizationWords{{
    "", "off", "1", "2", "3", "4"}};

// The define symbols, split at ";", "," and blanks; empty pieces dropped.
std::vector<std::string> SplitDefines(std::string_view text);
// The library folders, split at ";"; empty pieces dropped.
std::vector<std::string> SplitDirectories(std::string_view text);

// Additional Flags split as a POSIX shell splits words, without expanding
// anything: blanks separate, single quotes keep everything, double quotes
// keep everything but a backslash before $ ` " \ or a newline, and a
// backslash outside quotes keeps the next character.
struct SplitWords {
  std::vector<std::string> words;
  // Empty when the text splits; otherwise why it does not ("unbalanced ...").
  std::string error;
};
SplitWords SplitShellWords(std::string_view text);

}  // namespace velmoran::compose
