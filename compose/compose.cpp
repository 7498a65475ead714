#include "compose/compose.h"

#include "compose/free_pascal.h"
#include "compose/paths.h"

namespace velmoran::compose {
namespace {

struct OptionRow {
  std::string_view switchText;
  bool defaultOn;
};

// Indexed by Option; the order of the rows is the order of the switches.
constexpr std::array<OptionRow, kOptionCount> kOptionRows{{
    {" -B", false},   // BuildAll
    {" -CC", true},   // Console
    {" -CG", false},  // Gui
    {" -H", true},    // Hints
    {" -W", true},    // Warnings
    {" -Q", false},   // Quiet
    {" -P", false},   // DosFileNames
    {" -GD", false},  // DetailedMapFile
    {" -J", false},   // ObjectFile
    {" -JP", false},  // CppObjectFile
    {" -O3", true},   // I386
    {" -O4", false},  // I486
    {" -O5", false},  // Pentium
    {" -O6", false},  // PentiumPro
}};

// Later rows overwrite earlier ones when several buttons are on.
struct TargetRow {
  TargetButton button;
  TargetType type;
};
constexpr std::array<TargetRow, kTargetButtonCount> kTargetReadOrder{{
    {TargetButton::Bpl, TargetType::Bpl},
    {TargetButton::Dll, TargetType::Dll},
    {TargetButton::Program, TargetType::Program},
    {TargetButton::Unit, TargetType::Unit},
}};

constexpr std::string_view kCRLF = "\r\n";

TargetType ReadTargetType(const OptionState& options, TargetType previous) noexcept {
  TargetType type = previous;
  for (const auto& row : kTargetReadOrder) {
    if (options[row.button]) type = row.type;
  }
  return type;
}

// The longest option switch string, every option on.
constexpr std::size_t kMaxOptionSwitchesSize = [] {
  std::size_t size = 0;
  for (const auto& row : kOptionRows) size += row.switchText.size();
  return size;
}();

void AppendOptionSwitches(std::string& out, const OptionState& options) {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    if (options.options[i]) out += kOptionRows[i].switchText;
  }
}

std::vector<std::string> MakefileLines(const CompositionInput& input,
                                       const CommandLineComposition& commandLine) {
  const std::string_view sourceName = FileNamePart(input.sourcePath);

  std::vector<std::string> lines;
  lines.reserve(14);
  lines.push_back("CC=" + std::string(FileNamePart(input.compilerPath)));
  lines.push_back(std::string("CFLAGS=").append(commandLine.OptionSwitches()));
  if (!input.includeDirectories.Empty()) {
    lines.push_back("INC=-I" + input.includeDirectories.Joined());
  }
  if (!input.unitDirectories.Empty()) lines.push_back("UNITS=-U" + input.unitDirectories.Joined());
  if (const std::string_view ext = TargetExtension(commandLine.targetType); !ext.empty()) {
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

}  // namespace

std::string_view SwitchText(Option option) noexcept {
  return kOptionRows[static_cast<std::size_t>(option)].switchText;
}

bool OptionDefault(Option option) noexcept {
  return kOptionRows[static_cast<std::size_t>(option)].defaultOn;
}

std::string_view TargetExtension(TargetType targetType) noexcept {
  switch (targetType) {
    case TargetType::Bpl: return ".bpl";
    case TargetType::Unit: return ".dcu";
    case TargetType::Dll: return ".dll";
    case TargetType::Program: return ".exe";
    case TargetType::None: break;
  }
  return {};
}

bool OptionApplicable(Dialect dialect, const TargetPlatform& target, Option option) noexcept {
  return dialect == Dialect::Dcc32 || detail::FreePascalOptionApplicable(target, option);
}

bool TargetButtonApplicable(Dialect dialect, TargetButton button) noexcept {
  return dialect == Dialect::Dcc32 || button != TargetButton::Bpl;
}

std::string TargetFileName(Dialect dialect, const TargetPlatform& target, TargetType targetType,
                           std::string_view sourceName) {
  if (dialect == Dialect::FreePascal) return detail::FreePascalTargetFileName(target, targetType, sourceName);
  const std::string_view ext = TargetExtension(targetType);
  return ext.empty() ? std::string() : ChangeFileExt(sourceName, ext);
}

OptionState OptionState::Defaults() noexcept {
  OptionState s;
  for (std::size_t i = 0; i < kOptionCount; ++i) s.options[i] = kOptionRows[i].defaultOn;
  s[TargetButton::Unit] = true;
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

void DirectoryList::Add(std::string entry) {
  // Appending keeps joined_ equal to JoinDirectoryList(entries_).
  joined_ += entry;
  joined_ += ';';
  entries_.push_back(std::move(entry));
}

CommandLineComposition ComposeCommandLine(const CompositionInput& input) {
  if (input.dialect == Dialect::FreePascal) {
    CommandLineComposition result = detail::FreePascalCommandLine(input);
    result.targetType = ReadTargetType(input.options, input.previousTargetType);
    return result;
  }
  const DirectoryList& includes = input.includeDirectories;
  const DirectoryList& units = input.unitDirectories;
  CommandLineComposition result;
  result.targetType = ReadTargetType(input.options, input.previousTargetType);

  std::string& line = result.commandLine;
  // 10 for " -I", " -U", the two blanks and the two quotes.
  line.reserve(input.compilerPath.size() + kMaxOptionSwitchesSize + includes.Joined().size() +
               units.Joined().size() + input.sourcePath.size() + 10);
  line += input.compilerPath;
  result.paramsBegin = line.size();
  AppendOptionSwitches(line, input.options);
  result.optionSwitchesSize = line.size() - result.paramsBegin;
  // Include before unit, whatever order the lists were filled in.
  if (!includes.Empty()) {
    line += " -I";
    line += includes.Joined();
  }
  if (!units.Empty()) {
    line += " -U";
    line += units.Joined();
  }
  result.switchesSize = line.size() - result.paramsBegin;
  line += "  \"";
  line += input.sourcePath;
  line += '"';
  return result;
}

Composition Compose(const CompositionInput& input) {
  Composition result{ComposeCommandLine(input), {}};
  result.makefile = input.dialect == Dialect::FreePascal ? detail::FreePascalMakefile(input, result)
                                                         : MakefileLines(input, result);
  return result;
}

std::string MakefileBytes(const std::vector<std::string>& lines) {
  return MakefileBytes(Dialect::Dcc32, lines);
}

std::string MakefileBytes(Dialect dialect, const std::vector<std::string>& lines) {
  const std::string_view lineEnd = dialect == Dialect::FreePascal ? "\n" : kCRLF;
  std::size_t size = 0;
  for (const auto& l : lines) size += l.size() + lineEnd.size();
  std::string bytes;
  bytes.reserve(size);
  for (const auto& l : lines) {
    bytes += l;
    bytes += lineEnd;
  }
  return bytes;
}

}  // namespace velmoran::compose
