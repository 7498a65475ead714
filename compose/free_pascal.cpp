#include "compose/free_pascal.h"

#include <array>

#include "base/text.h"
#include "compose/paths.h"
#include "compose/shell_quote.h"

namespace velmoran::compose {
namespace {

using base::EqualsNoCase;

enum class Applies : std::uint8_t { Always, WindowsTarget, I386Target, Never };

struct FpcRow {
  // The arguments for on and for off. Off is spelled out wherever fpc can
  // negate the switch, since a configuration file such as Debian's
  // /etc/fpc.cfg may have turned it on (-viwn: warnings and info).
  std::string_view on;
  std::string_view off;
  Applies applies;
};

// Indexed by Option.
constexpr std::array<FpcRow, kOptionCount> kFpcRows{{
    {"-B", "-B-", Applies::Always},             // BuildAll
    {"-WC", "", Applies::WindowsTarget},        // Console
    {"-WG", "", Applies::WindowsTarget},        // Gui
    {"-vh", "-vh-", Applies::Always},           // Hints
    {"-vw", "-vw-", Applies::Always},           // Warnings
    {"-vi-", "-vi", Applies::Always},           // Quiet: no progress lines, as DCC32's
    {"", "", Applies::Never},                   // DosFileNames
    {"-Xm", "-Xm-", Applies::Always},           // DetailedMapFile
    {"", "", Applies::Never},                   // ObjectFile
    {"", "", Applies::Never},                   // CppObjectFile
    {"-Cp80386", "", Applies::I386Target},      // I386
    {"-Cp80486", "", Applies::I386Target},      // I486
    {"-CpPENTIUM", "", Applies::I386Target},    // Pentium
    {"-CpPENTIUM2", "", Applies::I386Target},   // PentiumPro: fpc's P6 family
}};

// The sources were written for DCC32.
constexpr std::string_view kDelphiMode = "-Mdelphi";

// Make expands "$" in variable values and recipes.
std::string MakeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// A file name in a rule's target or prerequisite list, where blanks separate
// names; the backslash before a blank also keeps it one word for the shell.
std::string MakeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == ' ') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

std::string JoinQuoted(const std::vector<std::string>& arguments, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) out += ' ';
    out += MakeText(ShellQuote(arguments[i]));
  }
  return out;
}


bool OptionApplies(const TargetPlatform& target, Option option) noexcept {
  switch (kFpcRows[static_cast<std::size_t>(option)].applies) {
    case Applies::Always: return true;
    case Applies::WindowsTarget: return IsWindowsTarget(target);
    case Applies::I386Target: return target.cpu == "i386";
    case Applies::Never: break;
  }
  return false;
}

class FreePascal final : public DialectRules {
 public:
  constexpr FreePascal() = default;

  bool NamesCompiler(std::string_view stem) const noexcept override {
    return EqualsNoCase(stem, "fpc") || (stem.size() >= 3 && EqualsNoCase(stem.substr(0, 3), "ppc"));
  }

  bool OptionApplicable(const TargetPlatform& target, Option option) const noexcept override {
    return OptionApplies(target, option);
  }
  // fpc builds no packages.
  bool TargetButtonApplicable(TargetButton button) const noexcept override {
    return button != TargetButton::Bpl;
  }

  CommandLineComposition CommandLine(const CompositionInput& input) const override {
    CommandLineComposition result;
    std::vector<std::string>& args = result.arguments;
    args.reserve(2 + kOptionCount + input.includeDirectories.Entries().size() +
                 input.unitDirectories.Entries().size() + 1);
    args.push_back(input.compilerPath);
    args.emplace_back(kDelphiMode);
    for (std::size_t i = 0; i < kOptionCount; ++i) {
      if (!OptionApplies(input.target, static_cast<Option>(i))) continue;
      const std::string_view text = input.options.options[i] ? kFpcRows[i].on : kFpcRows[i].off;
      if (!text.empty()) args.emplace_back(text);
    }
    const std::size_t optionEnd = args.size();
    // Include before unit, as in the DCC32 dialect.
    for (const auto& dir : input.includeDirectories.Entries()) args.push_back("-Fi" + dir);
    for (const auto& dir : input.unitDirectories.Entries()) args.push_back("-Fu" + dir);
    const std::size_t switchesEnd = args.size();
    args.push_back(input.sourcePath);

    std::string& line = result.commandLine;
    line = ShellQuote(args[0]);
    result.paramsBegin = line.size();
    for (std::size_t i = 1; i < args.size(); ++i) {
      line += ' ';
      line += ShellQuote(args[i]);
      if (i + 1 == optionEnd) result.optionSwitchesSize = line.size() - result.paramsBegin;
      if (i + 1 == switchesEnd) result.switchesSize = line.size() - result.paramsBegin;
    }
    return result;
  }

  std::vector<std::string> Makefile(const CompositionInput& input,
                                    const CommandLineComposition& commandLine) const override {
    const std::string_view sourceName = FileNamePart(input.sourcePath);
    const std::vector<std::string>& args = commandLine.arguments;
    const std::size_t includeBegin = args.size() - 1 - input.unitDirectories.Entries().size() -
                                     input.includeDirectories.Entries().size();
    const std::size_t unitBegin = includeBegin + input.includeDirectories.Entries().size();

    std::vector<std::string> lines;
    lines.reserve(16);
    lines.push_back("CC=" + MakeText(ShellQuote(input.compilerPath)));
    lines.push_back("CFLAGS=" + MakeText(commandLine.OptionSwitches()));
    if (!input.includeDirectories.Empty()) lines.push_back("INC=" + JoinQuoted(args, includeBegin, unitBegin));
    if (!input.unitDirectories.Empty()) lines.push_back("UNITS=" + JoinQuoted(args, unitBegin, args.size() - 1));
    if (const std::string target = TargetFileName(input.target, commandLine.targetType, sourceName);
        !target.empty()) {
      lines.push_back("TARGET=" + MakeFileName(target));
    }
    lines.emplace_back();
    lines.emplace_back(".PHONY: all clean");
    lines.emplace_back("all: $(TARGET)");
    lines.emplace_back();
    lines.push_back("$(TARGET): " + MakeFileName(sourceName));
    lines.push_back("\t$(CC) $(CFLAGS) $(INC) $(UNITS) " + MakeText(ShellQuote(sourceName)));
    lines.emplace_back();
    lines.emplace_back("clean:");
    lines.emplace_back("\trm -f $(TARGET) *.o *.ppu");
    lines.emplace_back();
    return lines;
  }

  std::string_view MakefileLineEnd() const noexcept override { return "\n"; }

  // "#!/bin/sh" and the command line, each ending in LF; saved executable.
  std::string BatchFileBytes(std::string_view commandLine) const override {
    std::string script = "#!/bin/sh\n";
    script.append(commandLine);
    script += '\n';
    return script;
  }

  std::string TargetFileName(const TargetPlatform& target, TargetType targetType,
                             std::string_view sourceName) const override {
    const bool windows = IsWindowsTarget(target);
    switch (targetType) {
      case TargetType::Program: return ChangeFileExt(sourceName, windows ? ".exe" : "");
      case TargetType::Unit: return ChangeFileExt(sourceName, ".ppu");
      case TargetType::Dll:
        if (windows) return ChangeFileExt(sourceName, ".dll");
        return "lib" + ChangeFileExt(sourceName, target.os == "darwin" ? ".dylib" : ".so");
      case TargetType::Bpl:  // fpc builds no packages
      case TargetType::None: break;
    }
    return {};
  }

  // The file fpc writes beside the source: the source path without its
  // extension, or with ".exe" on a Windows target.
  std::string RunTargetPath(const TargetPlatform& target, std::string_view sourcePath) const override {
    return ChangeFileExt(sourcePath, IsWindowsTarget(target) ? ".exe" : "");
  }
};

constexpr FreePascal kFreePascal;

}  // namespace

bool IsWindowsTarget(const TargetPlatform& target) noexcept {
  return EqualsNoCase(target.os, "win32") || EqualsNoCase(target.os, "win64") ||
         EqualsNoCase(target.os, "wince");
}

const DialectRules& FreePascalRules() noexcept { return kFreePascal; }

}  // namespace velmoran::compose
