#pragma once
// Turns the user's choices into the compiler's switch string, parameter
// string and command line, and into the makefile text. No window is involved:
// the window copies its control states into a Composer and shows the results.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::compose {

// The option controls, in switch order. Their names are the controls' names.
enum class Option : std::uint8_t {
  CheckBoxAll,
  RadioButtonConsole,
  RadioButtonGUI,
  CheckBoxHints,
  CheckBoxWarnings,
  CheckBoxQuiet,
  CheckBoxDOS,
  CheckBoxMapfile,
  CheckBoxObject,
  CheckBoxObjectCPP,
  RadioButtonO3,
  RadioButtonO4,
  RadioButtonO5,
  RadioButtonO6,
};
inline constexpr std::size_t kOptionCount = 14;

// The switch text of each option, each with its single leading space.
std::string_view SwitchText(Option option) noexcept;
// The option's default state in a new window.
bool OptionDefault(Option option) noexcept;

// The four target type buttons of the Makefile page.
enum class TargetButton : std::uint8_t {
  RadioButtonBPL,
  RadioButtonUnit,
  RadioButtonDll,
  RadioButtonProgram,
};
inline constexpr std::size_t kTargetButtonCount = 4;

// Target type codes; 0 means none has been read yet.
enum TargetType : std::uint8_t { ttNone = 0, ttBpl = 1, ttUnit = 2, ttDll = 3, ttProgram = 4 };

// The extension a target type gives the target file; empty for ttNone.
std::string_view TargetExtension(std::uint8_t targetType) noexcept;

// The on/off value of every option control and target button. Exclusion
// within a radio group is the window's business; here each value stands alone.
struct OptionState {
  std::array<bool, kOptionCount> options{};
  std::array<bool, kTargetButtonCount> targets{};

  // The state of a new window: Console, Hints, Warnings, i386 and unit on.
  static OptionState Defaults() noexcept;
  // Every control off.
  static OptionState AllOff() noexcept { return OptionState{}; }

  bool& operator[](Option o) noexcept { return options[static_cast<std::size_t>(o)]; }
  bool operator[](Option o) const noexcept { return options[static_cast<std::size_t>(o)]; }
  bool& operator[](TargetButton t) noexcept { return targets[static_cast<std::size_t>(t)]; }
  bool operator[](TargetButton t) const noexcept { return targets[static_cast<std::size_t>(t)]; }
};

// Appends every entry followed by ";".
std::string JoinDirectoryList(const std::vector<std::string>& entries);

// The composition state and operations of the main window. Fields keep the
// window's names; the operations have the same effects on them.
class Composer {
 public:
  // Inputs.
  OptionState Options = OptionState::Defaults();
  std::vector<std::string> UnitDirectories;     // entries of ListBoxUnits
  std::vector<std::string> IncludeDirectories;  // entries of ListBoxInclude
  std::string FSourcePath;
  std::string FCompilerPath;
  std::string FUnitDirs;     // JoinDirectoryList(UnitDirectories), kept by AddUnitDirectory
  std::string FIncludeDirs;  // JoinDirectoryList(IncludeDirectories)

  // Results.
  std::uint8_t FTargetType = ttNone;
  std::string FSwitches;
  std::string FParams;

  // Sets FTargetType from the checked target button; keeps it when none is.
  void ReadTargetType() noexcept;
  // FSwitches := the option switches alone (after ReadTargetType).
  void BuildSwitches();
  // Adds the directory switches to FSwitches, sets FParams and returns the
  // command line: FCompilerPath + FParams.
  std::string BuildCommandLine();
  // The makefile lines, 11 to 14 of them. Leaves FSwitches without the
  // directory switches.
  std::vector<std::string> BuildMakefile();

  // Append an entry to a list and keep its joined string current.
  void AddUnitDirectory(std::string entry);
  void AddIncludeDirectory(std::string entry);
};

// The bytes of an exported makefile: every line followed by CR LF.
std::string MakefileBytes(const std::vector<std::string>& lines);

}  // namespace velmoran::compose
