#include "compose/dcc32.h"

#include <array>

#include "compose/delphi_switches.h"
#include "compose/paths.h"

namespace velmoran::compose {
namespace {

// Indexed by Option; the order of the rows is the order of the switches.
constexpr std::array<std::string_view, kOptionCount> kSwitchTexts{{
    " -B",   // BuildAll
    " -CC",  // Console
    " -CG",  // Gui
    " -H",   // Hints
    " -W",   // Warnings
    " -Q",   // Quiet
    " -P",   // DosFileNames
    " -GD",  // DetailedMapFile
    " -J",   // ObjectFile
    " -JP",  // CppObjectFile
    " -O3",  // I386
    " -O4",  // I486
    " -O5",  // Pentium
    " -O6",  // PentiumPro
}};

// The longest option switch string, every option on.
constexpr std::size_t kMaxOptionSwitchesSize = [] {
  std::size_t size = 0;
  for (const std::string_view text : kSwitchTexts) size += text.size();
  return size;
}();

void AppendOptionSwitches(std::string& out, const OptionState& options) {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    if (options.options[i]) out += kSwitchTexts[i];
  }
}

// A folder after its switch letter; Windows splits its command line at
// blanks, so a folder with one is quoted.
void AppendFolderSwitch(std::string& out, std::string_view switchText, std::string_view folder) {
  if (folder.empty()) return;
  out += switchText;
  const bool quote = folder.find_first_of(" \t") != std::string_view::npos;
  if (quote) out += '"';
  out += folder;
  if (quote) out += '"';
}

// The build settings' switches, then Additional Flags as typed. Delphi's
// compiler takes directives as -$<letter><state>, defines as one -D list,
// the program's folder as -E and the compiled units' as -N.
void AppendSettingSwitches(std::string& out, const ProjectSettings& settings) {
  if (const std::vector<std::string> defines = SplitDefines(settings.defines); !defines.empty()) {
    out += " -D";
    for (std::size_t i = 0; i < defines.size(); ++i) {
      if (i > 0) out += ';';
      out += defines[i];
    }
  }
  switch (settings.debugInfo) {
    case DebugInfo::Default: break;
    case DebugInfo::Off: out += " -$D- -$L-"; break;
    case DebugInfo::Symbols: out += " -$D+ -$L+"; break;
    case DebugInfo::LineInfo: out += " -$D+ -$L+ -V"; break;
  }
  switch (settings.optimization) {
    case Optimization::Default: break;
    case Optimization::Off: out += " -$O-"; break;
    default: out += " -$O+"; break;
  }
  AppendFolderSwitch(out, " -E", settings.outputDirectory);
  AppendFolderSwitch(out, " -N", settings.unitOutputDirectory);
  if (const std::vector<std::string> scopes = SplitDefines(settings.unitScopeNames); !scopes.empty()) {
    out += " -NS";
    for (std::size_t i = 0; i < scopes.size(); ++i) {
      if (i > 0) out += ';';
      out += scopes[i];
    }
  }
  const std::string_view flags = base::TrimBlanks(settings.additionalFlags);
  if (!flags.empty()) {
    out += ' ';
    out += flags;
  }
}

// The include or unit folders after their switch: the window's list as
// joined, after the Delphi project's folders when there is one (then quoted
// as a whole when a folder holds a blank).
std::string FolderListText(const std::optional<DelphiOptions>& delphi,
                           const std::vector<std::string>& (*projectFolders)(const DelphiOptions&),
                           const DirectoryList& list) {
  if (!delphi) return list.Joined();
  std::string text = JoinedWithSemicolons(projectFolders(*delphi)) + list.Joined();
  if (text.find_first_of(" \t") != std::string::npos) text = '"' + text + '"';
  return text;
}

const std::vector<std::string>& UnitSearchPath(const DelphiOptions& options) { return options.unitSearchPath; }
const std::vector<std::string>& IncludeFolders(const DelphiOptions& options) { return IncludeSearchPath(options); }

// dcc64 for Win64 when the project names it; the configured compiler otherwise.
const std::string& CompilerOf(const CompositionInput& input) {
  return input.delphi && !input.delphi->compilerPath.empty() ? input.delphi->compilerPath : input.compilerPath;
}

class Dcc32 final : public DialectRules {
 public:
  constexpr Dcc32() = default;

  bool NamesCompiler(std::string_view /*stem*/) const noexcept override { return true; }

  // A Windows program: one parameter string, a batch file, no target question.
  DialectTraits Traits() const noexcept override { return {}; }
  std::string_view OptionCaption(Option /*option*/) const noexcept override { return {}; }

  bool OptionApplicable(const TargetPlatform& /*target*/, Option /*option*/) const noexcept override {
    return true;
  }
  bool TargetButtonApplicable(TargetButton /*button*/) const noexcept override { return true; }
  // One language, and the linker searches no library folders.
  bool SettingApplicable(Setting setting) const noexcept override {
    return setting != Setting::SyntaxMode && setting != Setting::LibraryDirectories;
  }

  CommandLineComposition CommandLine(const CompositionInput& input) const override {
    const DirectoryList& includes = input.includeDirectories;
    const DirectoryList& units = input.unitDirectories;
    CommandLineComposition result;
    std::string& line = result.commandLine;
    // 10 for " -I", " -U", the two blanks and the two quotes.
    const ProjectSettings& settings = input.settings;
    line.reserve(input.compilerPath.size() + kMaxOptionSwitchesSize + includes.Joined().size() +
                 settings.defines.size() + settings.additionalFlags.size() +
                 settings.outputDirectory.size() + settings.unitOutputDirectory.size() + 40 +
                 units.Joined().size() + input.sourcePath.size() + 10);
    line += CompilerOf(input);
    result.paramsBegin = line.size();
    AppendOptionSwitches(line, input.options);
    if (input.delphi) AppendDelphiSwitches(line, *input.delphi);
    AppendSettingSwitches(line, settings);
    result.optionSwitchesSize = line.size() - result.paramsBegin;
    // Include before unit, whatever order the lists were filled in.
    if (const std::string text = FolderListText(input.delphi, IncludeFolders, includes); !text.empty()) {
      line += " -I";
      line += text;
    }
    if (const std::string text = FolderListText(input.delphi, UnitSearchPath, units); !text.empty()) {
      line += " -U";
      line += text;
    }
    result.switchesSize = line.size() - result.paramsBegin;
    line += "  \"";
    line += input.sourcePath;
    line += '"';
    return result;
  }

  std::vector<std::string> Makefile(const CompositionInput& input, const CommandLineComposition& commandLine,
                                    std::string& /*error*/) const override {
    const std::string_view sourceName = FileNamePart(input.sourcePath);

    std::vector<std::string> lines;
    lines.reserve(14);
    lines.push_back("CC=" + std::string(FileNamePart(CompilerOf(input))));
    lines.push_back(std::string("CFLAGS=").append(commandLine.OptionSwitches()));
    if (const std::string text = FolderListText(input.delphi, IncludeFolders, input.includeDirectories);
        !text.empty()) {
      lines.push_back("INC=-I" + text);
    }
    if (const std::string text = FolderListText(input.delphi, UnitSearchPath, input.unitDirectories);
        !text.empty())
      lines.push_back("UNITS=-U" + text);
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

  std::string_view MakefileLineEnd() const noexcept override { return "\r\n"; }

  // The command line's bytes alone.
  std::string BatchFileBytes(const CompositionInput& /*input*/, std::string_view commandLine) const override {
    return std::string(commandLine);
  }

  std::string TargetFileName(const TargetPlatform& /*target*/, TargetType targetType,
                             std::string_view sourceName) const override {
    const std::string_view ext = TargetExtension(targetType);
    return ext.empty() ? std::string() : ChangeFileExt(sourceName, ext);
  }

  // The source path with ".EXE".
  std::string RunTargetPath(const CompositionInput& input) const override {
    const std::string& sourcePath = input.sourcePath;
    return OutputPath(sourcePath, ProgramFolder(input.settings, input.delphi), ChangeFileExt(sourcePath, ".EXE"));
  }
};

constexpr Dcc32 kDcc32;

}  // namespace

std::string_view SwitchText(Option option) noexcept { return kSwitchTexts[static_cast<std::size_t>(option)]; }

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

const DialectRules& Dcc32Rules() noexcept { return kDcc32; }

}  // namespace velmoran::compose
