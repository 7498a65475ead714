/*
 * Routes each composition request to the rules of the chosen dialect and adds the parts that all
 * dialects share. A dialect is picked from the compiler's name or the lazbuild path, and RulesFor
 * then turns it into its rules. Compose builds the command line first, because the makefile rules
 * read that result. DirectoryList keeps its joined text up to date as entries change, so composing
 * can use it as it stands.
 */
#include "compose/compose.h"

#include "compose/line_limits.h"

#include "compose/dcc32.h"
#include "compose/dialect_rules.h"
#include "compose/free_pascal.h"
#include "compose/lazbuild.h"
#include "compose/paths.h"

namespace velmoran::compose {
namespace {

// The dialects, asked in this order whether they name the compiler. DCC32,
// last, takes every name no other row claims. A new dialect is a module of
// its own (as dcc32.cpp) and one row here.
struct DialectRow {
  Dialect dialect;
  const DialectRules& (*rules)() noexcept;
};
// The array size is written out, so a new row needs the 3 raised as well.
constexpr std::array<DialectRow, 3> kDialects{{
    {Dialect::Lazbuild, LazbuildRules},
    {Dialect::FreePascal, FreePascalRules},
    {Dialect::Dcc32, Dcc32Rules},
}};

const DialectRules& RulesFor(Dialect dialect) noexcept {
  for (const DialectRow& row : kDialects) {
    if (row.dialect == dialect) return row.rules();
  }
  // Reached only by a value without a row, so a dialect missing from the table would quietly get
  // DCC32's rules.
  return Dcc32Rules();
}

// Indexed by Option: the state of each option in a new window.
constexpr std::array<bool, kOptionCount> kOptionDefaults{{
    false,  // BuildAll
    true,   // Console
    false,  // Gui
    true,   // Hints
    true,   // Warnings
    false,  // Quiet
    false,  // DosFileNames
    false,  // DetailedMapFile
    false,  // ObjectFile
    false,  // CppObjectFile
    true,   // I386
    false,  // I486
    false,  // Pentium
    false,  // PentiumPro
}};

// Later rows overwrite earlier ones when several buttons are on.
struct TargetRow {
  TargetButton button;
  TargetType type;
};
// The order differs from the TargetButton enum: Unit comes last and wins. With Program and Unit
// both on, type is set to Program and then to Unit. Each button needs its row here, since an
// omitted one would be filled with zeros, which means Bpl with type None.
constexpr std::array<TargetRow, kTargetButtonCount> kTargetReadOrder{{
    {TargetButton::Bpl, TargetType::Bpl},
    {TargetButton::Dll, TargetType::Dll},
    {TargetButton::Program, TargetType::Program},
    {TargetButton::Unit, TargetType::Unit},
}};

}  // namespace

// Starts from the previous type, so it survives when no button is on.
TargetType ReadTargetType(const OptionState& options, TargetType previous) noexcept {
  TargetType type = previous;
  for (const auto& row : kTargetReadOrder) {
    if (options[row.button]) type = row.type;
  }
  return type;
}

Dialect DialectForCompiler(std::string_view compilerPath) noexcept {
  std::string_view stem = FileNamePart(compilerPath);
  // Only the last extension goes: DCC32.EXE gives DCC32, and ppc.old.exe gives ppc.old. A name
  // without a dot stays whole.
  if (const std::size_t dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
  for (const DialectRow& row : kDialects) {
    if (row.rules().NamesCompiler(stem)) return row.dialect;
  }
  return Dialect::Dcc32;
}

// A lazbuild path that is not empty wins whatever the compiler is called; whether the file exists
// is not looked at.
Dialect DialectForBuild(std::string_view compilerPath, const LazarusBuild& lazarus) noexcept {
  return lazarus.lazbuildPath.empty() ? DialectForCompiler(compilerPath) : Dialect::Lazbuild;
}

DialectTraits TraitsOf(Dialect dialect) noexcept { return RulesFor(dialect).Traits(); }

std::string_view OptionCaption(Dialect dialect, Option option) noexcept {
  return RulesFor(dialect).OptionCaption(option);
}

bool OptionDefault(Option option) noexcept { return kOptionDefaults[static_cast<std::size_t>(option)]; }

OptionState OptionState::Defaults() noexcept {
  OptionState s;
  s.options = kOptionDefaults;
  // The buttons start all off, so Unit is the only target set and ReadTargetType gives Unit for a
  // new window.
  s[TargetButton::Unit] = true;
  return s;
}

bool OptionApplicable(Dialect dialect, const TargetPlatform& target, Option option) noexcept {
  return RulesFor(dialect).OptionApplicable(target, option);
}

bool TargetButtonApplicable(Dialect dialect, TargetButton button) noexcept {
  return RulesFor(dialect).TargetButtonApplicable(button);
}

bool SettingApplicable(Dialect dialect, Setting setting) noexcept {
  return RulesFor(dialect).SettingApplicable(setting);
}

std::string JoinDirectoryList(const std::vector<std::string>& entries) {
  // Measures first so that the text is allocated once: "a" and "bc" need 2 + 3 = 5 bytes for
  // "a;bc;".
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
  // Moved only now, because the append to joined_ above still reads entry.
  entries_.push_back(std::move(entry));
  ++revision_;
}

// Joins before the move empties the argument. The revision rises even when the new entries equal
// the old ones, so a changed number means a call was made, not that the content differs.
void DirectoryList::Assign(std::vector<std::string> entries) {
  joined_ = JoinDirectoryList(entries);
  entries_ = std::move(entries);
  ++revision_;
}

CommandLineComposition ComposeCommandLine(const CompositionInput& input) {
  CommandLineComposition result = RulesFor(input.dialect).CommandLine(input);
  // Set here for every dialect, so the rules' CommandLine need not fill it. For DCC32 the length
  // check below then adds 2 for the quotes and 2 more for a path starting with a slash: a line of
  // 100 characters with such a path counts as 104.
  result.targetType = ReadTargetType(input.options, input.previousTargetType);
  // DCC32 is a Windows program: Windows gives it its path in quotes, in the
  // drive form where it is a Linux path, and the parameters.
  if (input.dialect == Dialect::Dcc32)
    result.lineError = WindowsLineTooLong(result.commandLine.size() + 2 + (input.compilerPath.starts_with('/') ? 2 : 0));
  return result;
}

Composition Compose(const CompositionInput& input) {
  Composition result{ComposeCommandLine(input), {}, {}};
  // The rules receive the finished command line, target type included, and give their reason for a
  // refusal through makefileError.
  result.makefile = RulesFor(input.dialect).Makefile(input, result, result.makefileError);
  return result;
}

// Without a dialect the lines end as DCC32's makefile needs them.
std::string MakefileBytes(const std::vector<std::string>& lines) {
  return MakefileBytes(Dialect::Dcc32, lines);
}

// The last line gets its line end too: two lines of one character with CR LF make 6 bytes. No
// lines give an empty text.
std::string MakefileBytes(Dialect dialect, const std::vector<std::string>& lines) {
  const std::string_view lineEnd = RulesFor(dialect).MakefileLineEnd();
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

std::string TargetFileName(Dialect dialect, const TargetPlatform& target, TargetType targetType,
                           std::string_view sourceName) {
  return RulesFor(dialect).TargetFileName(target, targetType, sourceName);
}

// Only the dialect is filled in, so the rules see an empty source path and default settings.
// Callers that need the source's folder in the script must pass a whole input.
std::string BatchFileBytes(Dialect dialect, std::string_view commandLine) {
  CompositionInput input;
  input.dialect = dialect;
  return BatchFileBytes(input, commandLine);
}

std::string BatchFileBytes(const CompositionInput& input, std::string_view commandLine) {
  return RulesFor(input.dialect).BatchFileBytes(input, commandLine);
}

// The settings and the Lazarus fields keep their defaults here, so an output folder or a build
// mode's program is taken into account only by the overload that takes the input.
std::string RunTargetPath(Dialect dialect, const TargetPlatform& target, std::string_view sourcePath) {
  CompositionInput input;
  input.dialect = dialect;
  input.target = target;
  input.sourcePath = sourcePath;
  return RunTargetPath(input);
}

std::string RunTargetPath(const CompositionInput& input) { return RulesFor(input.dialect).RunTargetPath(input); }

}  // namespace velmoran::compose
