#include "compose/compose.h"

#include "compose/paths.h"

namespace velmoran::compose {
namespace {

struct OptionRow {
  std::string_view switchText;
  bool defaultOn;
};

// Indexed by Option; the order of the rows is the order of the switches.
constexpr std::array<OptionRow, kOptionCount> kOptionRows{{
    {" -B", false},   // CheckBoxAll
    {" -CC", true},   // RadioButtonConsole
    {" -CG", false},  // RadioButtonGUI
    {" -H", true},    // CheckBoxHints
    {" -W", true},    // CheckBoxWarnings
    {" -Q", false},   // CheckBoxQuiet
    {" -P", false},   // CheckBoxDOS
    {" -GD", false},  // CheckBoxMapfile
    {" -J", false},   // CheckBoxObject
    {" -JP", false},  // CheckBoxObjectCPP
    {" -O3", true},   // RadioButtonO3
    {" -O4", false},  // RadioButtonO4
    {" -O5", false},  // RadioButtonO5
    {" -O6", false},  // RadioButtonO6
}};

// Later rows overwrite earlier ones when several buttons are checked.
struct TargetRow {
  TargetButton button;
  TargetType code;
};
constexpr std::array<TargetRow, kTargetButtonCount> kTargetReadOrder{{
    {TargetButton::RadioButtonBPL, ttBpl},
    {TargetButton::RadioButtonDll, ttDll},
    {TargetButton::RadioButtonProgram, ttProgram},
    {TargetButton::RadioButtonUnit, ttUnit},
}};

constexpr std::string_view kCRLF = "\r\n";

}  // namespace

std::string_view SwitchText(Option option) noexcept {
  return kOptionRows[static_cast<std::size_t>(option)].switchText;
}

bool OptionDefault(Option option) noexcept {
  return kOptionRows[static_cast<std::size_t>(option)].defaultOn;
}

std::string_view TargetExtension(std::uint8_t targetType) noexcept {
  switch (targetType) {
    case ttBpl: return ".bpl";
    case ttUnit: return ".dcu";
    case ttDll: return ".dll";
    case ttProgram: return ".exe";
    default: return {};
  }
}

OptionState OptionState::Defaults() noexcept {
  OptionState s;
  for (std::size_t i = 0; i < kOptionCount; ++i) s.options[i] = kOptionRows[i].defaultOn;
  s[TargetButton::RadioButtonUnit] = true;
  return s;
}

std::string JoinDirectoryList(const std::vector<std::string>& entries) {
  std::size_t size = 0;
  for (const auto& e : entries) size += e.size() + 1;
  std::string joined;
  joined.reserve(size);
  for (const auto& e : entries) {
    joined += e;
    joined += ';';
  }
  return joined;
}

void Composer::ReadTargetType() noexcept {
  for (const auto& row : kTargetReadOrder) {
    if (Options[row.button]) FTargetType = row.code;
  }
}

void Composer::BuildSwitches() {
  FSwitches.clear();
  ReadTargetType();
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    if (Options.options[i]) FSwitches += kOptionRows[i].switchText;
  }
}

std::string Composer::BuildCommandLine() {
  BuildSwitches();
  if (!IncludeDirectories.empty()) {
    FSwitches += " -I";
    FSwitches += FIncludeDirs;
  }
  if (!UnitDirectories.empty()) {
    FSwitches += " -U";
    FSwitches += FUnitDirs;
  }
  FParams.clear();
  FParams.reserve(FSwitches.size() + FSourcePath.size() + 4);
  FParams += FSwitches;
  FParams += "  \"";
  FParams += FSourcePath;
  FParams += '"';

  std::string commandLine;
  commandLine.reserve(FCompilerPath.size() + FParams.size());
  commandLine += FCompilerPath;
  commandLine += FParams;
  return commandLine;
}

std::vector<std::string> Composer::BuildMakefile() {
  ReadTargetType();
  BuildSwitches();
  const std::string_view sourceName = FileNamePart(FSourcePath);

  std::vector<std::string> lines;
  lines.reserve(14);
  lines.push_back("CC=" + std::string(FileNamePart(FCompilerPath)));
  lines.push_back("CFLAGS=" + FSwitches);
  if (!IncludeDirectories.empty()) lines.push_back("INC=-I" + FIncludeDirs);
  if (!UnitDirectories.empty()) lines.push_back("UNITS=-U" + FUnitDirs);
  if (const std::string_view ext = TargetExtension(FTargetType); !ext.empty()) {
    lines.push_back("TARGET=" + ChangeFileExt(sourceName, ext));
  }
  lines.emplace_back();
  lines.emplace_back("all: $(TARGET)");
  lines.emplace_back();
  lines.push_back("$(TARGET): " + std::string(sourceName));
  lines.push_back("  $(CC) $(CFLAGS) $(INC) $(UNITS) " + std::string(sourceName));
  lines.emplace_back();
  lines.emplace_back("clean:");
  lines.emplace_back("  del $(TARGET) *.dcu");
  lines.emplace_back();
  return lines;
}

void Composer::AddUnitDirectory(std::string entry) {
  UnitDirectories.push_back(std::move(entry));
  FUnitDirs = JoinDirectoryList(UnitDirectories);
}

void Composer::AddIncludeDirectory(std::string entry) {
  IncludeDirectories.push_back(std::move(entry));
  FIncludeDirs = JoinDirectoryList(IncludeDirectories);
}

std::string MakefileBytes(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& l : lines) size += l.size() + kCRLF.size();
  std::string bytes;
  bytes.reserve(size);
  for (const auto& l : lines) {
    bytes += l;
    bytes += kCRLF;
  }
  return bytes;
}

}  // namespace velmoran::compose
