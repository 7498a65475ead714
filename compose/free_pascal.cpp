#include "compose/free_pascal.h"

#include <array>

#include "base/text.h"
#include "compose/delphi_switches.h"
#include "compose/line_limits.h"
#include "compose/paths.h"
#include "compose/make_quote.h"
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

// The captions of the option controls, indexed by Option: each names the
// switch it gives. The processor buttons name the switch alone, which is
// what fits their designed width.
constexpr std::array<std::string_view, kOptionCount> kCaptions{{
    "Build All Units (-B)", "Console (-WC)", "GUI (-WG)", "Output Hints (-vh)",
    "Output Warnings (-vw)", "Quiet (-vi-)", "DOS filenames", "Detailed Mapfile (-Xm)",
    "Object File", "C++ Object File", "-Cp80386", "-Cp80486", "-CpPENTIUM", "-CpPENTIUM2"}};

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

// The syntax mode's switch, indexed by SyntaxMode; the default adds none,
// so fpc compiles in its own default mode as `fpc file` does.
constexpr std::array<std::string_view, kSyntaxModeCount> kModeSwitches{{
    "", "-Mfpc", "-Mobjfpc", "-Mdelphi", "-Mdelphiunicode", "-Mtp", "-Mmacpas"}};
constexpr std::array<std::string_view, kDebugInfoCount> kDebugSwitches{{"", "-g-", "-g", "-gl"}};
constexpr std::array<std::string_view, kOptimizationCount> kOptimizationSwitches{{
    "", "-O-", "-O1", "-O2", "-O3", "-O4"}};

std::string JoinQuoted(const std::vector<std::string>& arguments, std::size_t begin, std::size_t end) {
  // Quoted first and joined into one allocation: growing a line of
  // megabytes step by step copies it again and again into fresh pages.
  std::vector<std::string> quoted;
  quoted.reserve(end - begin);
  std::size_t size = 0;
  for (std::size_t i = begin; i < end; ++i) {
    quoted.push_back(MakeValueText(ShellQuote(arguments[i])));
    size += quoted.back().size() + 1;
  }
  std::string out;
  out.reserve(size);
  for (const std::string& word : quoted) {
    if (&word != &quoted.front()) out += ' ';
    out += word;
  }
  return out;
}

// The compiler and its arguments as the window hands them to a Windows
// compiler under Wine: the compiler by its own path, every argument through
// the input's mapping.
std::vector<std::string> WineWords(const CompositionInput& input, const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  if (input.throughWine && input.throughWine->argument) {
    for (std::size_t i = 1; i < words.size(); ++i) words[i] = input.throughWine->argument(args[i]);
  }
  return words;
}

// `folder`/`name`; `name` alone when the folder is empty.
std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty()) return std::string(name);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// The folder part of a path, without its last separator; empty for a bare name.
std::string_view FolderPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The build settings' switches but the syntax mode, then Additional Flags as
// a shell splits them.
void AppendSettingArguments(std::vector<std::string>& args, const ProjectSettings& settings,
                            std::string& error) {
  const auto add = [&args](std::string_view text) {
    if (!text.empty()) args.emplace_back(text);
  };
  for (const std::string& symbol : SplitDefines(settings.defines)) args.push_back("-d" + symbol);
  add(kDebugSwitches[static_cast<std::size_t>(settings.debugInfo)]);
  add(kOptimizationSwitches[static_cast<std::size_t>(settings.optimization)]);
  if (!settings.outputDirectory.empty()) args.push_back("-FE" + settings.outputDirectory);
  if (!settings.unitOutputDirectory.empty()) args.push_back("-FU" + settings.unitOutputDirectory);
  for (const std::string& dir : SplitDirectories(settings.libraryDirectories)) args.push_back("-Fl" + dir);
  for (const std::string& name : SplitDefines(settings.unitScopeNames)) args.push_back("-FN" + name);
  SplitWords flags = SplitShellWords(settings.additionalFlags);
  if (!flags.error.empty()) {
    error = "Additional Flags: " + flags.error + " in " + settings.additionalFlags;
    return;
  }
  for (std::string& word : flags.words) args.push_back(std::move(word));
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

  DialectTraits Traits() const noexcept override {
    return {.argumentList = true,
            .script = true,
            .probesTarget = true,
            .targetFollowsSource = true,
            .makesOutputFolders = true,
            .directoryLists = true};
  }
  std::string_view OptionCaption(Option option) const noexcept override {
    return kCaptions[static_cast<std::size_t>(option)];
  }

  bool OptionApplicable(const TargetPlatform& target, Option option) const noexcept override {
    return OptionApplies(target, option);
  }
  // fpc builds no packages.
  bool TargetButtonApplicable(TargetButton button) const noexcept override {
    return button != TargetButton::Bpl;
  }
  bool SettingApplicable(Setting /*setting*/) const noexcept override { return true; }

  CommandLineComposition CommandLine(const CompositionInput& input) const override {
    CommandLineComposition result;
    std::vector<std::string>& args = result.arguments;
    args.reserve(2 + kOptionCount + input.includeDirectories.Entries().size() +
                 input.unitDirectories.Entries().size() + 1);
    args.push_back(input.compilerPath);
    // The syntax mode first, where fpc's own examples put it. A Delphi
    // project's sources are Delphi's language unless the user says
    // otherwise; a {$mode} in the source still wins, as fpc reads it last.
    if (const std::string_view mode = kModeSwitches[static_cast<std::size_t>(input.settings.syntaxMode)];
        !mode.empty())
      args.emplace_back(mode);
    else if (input.delphi)
      args.emplace_back("-Mdelphi");
    for (std::size_t i = 0; i < kOptionCount; ++i) {
      if (!OptionApplies(input.target, static_cast<Option>(i))) continue;
      const std::string_view text = input.options.options[i] ? kFpcRows[i].on : kFpcRows[i].off;
      if (!text.empty()) args.emplace_back(text);
    }
    if (input.delphi) AppendDelphiArguments(args, *input.delphi, input.target);
    AppendSettingArguments(args, input.settings, result.settingsError);
    const std::size_t optionEnd = args.size();
    result.includeSwitchesBegin = args.size();
    if (input.delphi)
      for (std::string& arg : DelphiIncludeArguments(*input.delphi)) args.push_back(std::move(arg));
    // Include before unit, as in the DCC32 dialect; an empty entry would be a
    // bare switch, so it adds nothing.
    for (const auto& dir : input.includeDirectories.Entries())
      if (!dir.empty()) args.push_back("-Fi" + dir);
    result.unitSwitchesBegin = args.size();
    if (input.delphi)
      for (std::string& arg : DelphiUnitArguments(*input.delphi)) args.push_back(std::move(arg));
    for (const auto& dir : input.unitDirectories.Entries())
      if (!dir.empty()) args.push_back("-Fu" + dir);
    const std::size_t switchesEnd = args.size();
    args.push_back(input.sourcePath);

    if (std::string tooLong = ArgumentsTooLong(args, input.limits); !tooLong.empty()) {
      MoveFoldersToResponseFile(input, result, switchesEnd, tooLong);
      if (result.responseFile) {
        ShowLine(result.responseArguments, optionEnd, optionEnd + 1, result);
        return result;
      }
    }
    ShowLine(args, optionEnd, switchesEnd, result);
    return result;
  }

  // The command line shown for `args`, quoted for a POSIX shell, and where
  // its parts lie.
  static void ShowLine(const std::vector<std::string>& args, std::size_t optionEnd, std::size_t switchesEnd,
                       CommandLineComposition& result) {
    std::string& line = result.commandLine;
    line = ShellQuote(args[0]);
    result.paramsBegin = line.size();
    for (std::size_t i = 1; i < args.size(); ++i) {
      line += ' ';
      line += ShellQuote(args[i]);
      if (i + 1 == optionEnd) result.optionSwitchesSize = line.size() - result.paramsBegin;
      if (i + 1 == switchesEnd) result.switchesSize = line.size() - result.paramsBegin;
    }
  }

  // The folder switches of a command line too long for the system, moved
  // into a response file; lineError when even that does not fit, or a
  // folder cannot be written there.
  static void MoveFoldersToResponseFile(const CompositionInput& input, CommandLineComposition& result,
                                        std::size_t switchesEnd, const std::string& tooLong) {
    const std::vector<std::string>& args = result.arguments;
    const std::size_t begin = result.includeSwitchesBegin;
    if (begin == switchesEnd) {
      result.lineError = tooLong;
      return;
    }
    // fpc reads a line without the blanks, tabs and commas at its ends, and
    // one line is one switch.
    for (std::size_t i = begin; i < switchesEnd; ++i) {
      const std::string& a = args[i];
      if (a.find_first_of("\r\n") != std::string::npos || std::string_view(" \t,").find(a.back()) != std::string_view::npos) {
        result.lineError = tooLong + ", and the folder " + a.substr(3) +
                           " cannot go into a response file: it holds a line break or ends in a blank or a comma";
        return;
      }
    }
    // Switches from a file go to the front of fpc's search list one by one,
    // so the last line is searched first: written last to first, the
    // folders are searched in the order the command line gives them.
    const std::string_view lineEnd = input.limits.windows ? "\r\n" : "\n";
    ResponseFile file;
    file.name = "." + std::string(FileNamePart(input.sourcePath)) + ".velmoran-args";
    file.argument = begin;
    const auto add = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = to; i > from; --i) file.text.append(args[i - 1]).append(lineEnd);
    };
    add(begin, result.unitSwitchesBegin);
    add(result.unitSwitchesBegin, switchesEnd);
    std::vector<std::string> shorter(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(begin));
    shorter.push_back("@" + file.name);
    shorter.insert(shorter.end(), args.begin() + static_cast<std::ptrdiff_t>(switchesEnd), args.end());
    if (std::string still = ArgumentsTooLong(shorter, input.limits); !still.empty()) {
      result.lineError = still + ", even with the folders in a response file";
      return;
    }
    result.responseFile = std::move(file);
    result.responseArguments = std::move(shorter);
  }

  std::vector<std::string> Makefile(const CompositionInput& input, const CommandLineComposition& commandLine,
                                    std::string& error) const override {
    const std::string_view sourceName = FileNamePart(input.sourcePath);
    const ProjectSettings& settings = input.settings;
    const std::vector<std::string>& args = commandLine.arguments;
    const std::size_t unitBegin = commandLine.unitSwitchesBegin;
    const std::size_t includeBegin = commandLine.includeSwitchesBegin;
    // fpc writes compiled units (and the program's object file) into the
    // unit output folder, else into the output folder, else beside their
    // sources; the program itself into the output folder, else beside it.
    const std::string programOut = ProgramFolder(settings, input.delphi);
    const std::string unitFolder = UnitFolder(settings, input.delphi);
    const std::string& unitOut = unitFolder.empty() ? programOut : unitFolder;
    std::string target = TargetFileName(input.target, commandLine.targetType, sourceName);
    if (!target.empty())
      target = InFolder(commandLine.targetType == TargetType::Unit ? unitOut : programOut, target);

    // Names make cannot write in a rule are refused, never guessed at.
    const std::pair<std::string_view, bool> names[] = {{target, true}, {sourceName, false}};
    for (const auto& [name, asTarget] : names) {
      if (const std::string why = MakeUnnameable(name, asTarget); !why.empty())
        error = "A makefile cannot name the file " + std::string(name) + ": it holds " + why;
    }
    for (const std::string& arg : args) {
      if (arg.find_first_of("\r\n") != std::string::npos)
        error = "A makefile cannot hold a line break: " + arg;
    }

    std::vector<std::string> lines;
    lines.reserve(18);
    if (input.throughWine) {
      // Started as the window starts it: through Wine, with the arguments
      // as Wine's programs read paths.
      const std::vector<std::string> words = WineWords(input, args);
      lines.push_back("CC=" + MakeValueText(ShellQuote(input.throughWine->wine) + ' ' + ShellQuote(args[0])));
      lines.push_back("CFLAGS=" + JoinQuoted(words, 1, includeBegin));
      if (includeBegin < unitBegin) lines.push_back("INC=" + JoinQuoted(words, includeBegin, unitBegin));
      if (unitBegin < args.size() - 1) lines.push_back("UNITS=" + JoinQuoted(words, unitBegin, args.size() - 1));
    } else {
      lines.push_back("CC=" + MakeValueText(ShellQuote(input.compilerPath)));
      lines.push_back("CFLAGS=" + MakeValueText(commandLine.OptionSwitches()));
      if (includeBegin < unitBegin) lines.push_back("INC=" + JoinQuoted(args, includeBegin, unitBegin));
      if (unitBegin < args.size() - 1) lines.push_back("UNITS=" + JoinQuoted(args, unitBegin, args.size() - 1));
    }
    if (!target.empty()) lines.push_back("TARGET=" + MakeFileName(target));
    lines.emplace_back();
    // The target is always remade: fpc itself checks which units changed.
    lines.emplace_back(".PHONY: all clean $(TARGET)");
    lines.emplace_back("all: $(TARGET)");
    lines.emplace_back();
    // Through a variable: make reads a ";" in a rule's prerequisites as the
    // start of a recipe, escaped or not, but not one a variable brings.
    lines.push_back("SOURCE=" + MakeFileName(sourceName));
    lines.emplace_back("$(TARGET): $(SOURCE)");
    lines.push_back("\t$(CC) $(CFLAGS) $(INC) $(UNITS) " + MakeRecipeText(ShellQuote(sourceName)));
    lines.emplace_back();
    lines.emplace_back("clean:");
    // The target and the program's object file by name, then the compiled
    // units of every unit source in the source's folder and the unit folders.
    std::string removeOwn = "\trm -f --";
    if (!target.empty()) removeOwn += ' ' + MakeRecipeText(ShellQuote(target));
    removeOwn += ' ' + MakeRecipeText(ShellQuote(InFolder(unitOut, ChangeFileExt(sourceName, ".o"))));
    lines.push_back(std::move(removeOwn));
    // A pattern that matched nothing stays as it is in the loop; it is skipped.
    std::string loop = "\tfor f in";
    std::vector<std::string> folders{"."};
    for (const auto& dir : input.unitDirectories.Entries())
      if (!dir.empty()) folders.push_back(dir);
    // Each folder quoted once for its three patterns, and the line sized
    // before it is filled: the loop of 10,000 folders is megabytes long.
    std::vector<std::string> quotedFolders;
    quotedFolders.reserve(folders.size());
    std::size_t loopSize = loop.size() + 256 + 3 * unitOut.size();
    for (const std::string& folder : folders) {
      quotedFolders.push_back(MakeRecipeText(ShellQuote(folder)));
      loopSize += 3 * (quotedFolders.back().size() + 6);
    }
    loop.reserve(loopSize);
    for (const std::string& quoted : quotedFolders) {
      for (const std::string_view ext : {"pas", "pp", "p"}) {
        loop += ' ';
        loop += quoted;
        loop += "/*.";
        loop += ext;
      }
    }
    if (unitOut.empty()) {
      loop += "; do [ -e \"$$f\" ] || continue; b=\"$${f%.*}\"";
    } else {
      loop += "; do [ -e \"$$f\" ] || continue; b=\"$${f##*/}\"; b=" + MakeRecipeText(ShellQuote(InFolder(unitOut, ""))) + "\"$${b%.*}\"";
    }
    loop += "; rm -f -- \"$$b.ppu\" \"$$b.o\" \"$$b.rsj\"; done";
    lines.push_back(std::move(loop));
    lines.emplace_back();
    // make starts fpc with the whole list itself: what does not fit the
    // system's limits cannot be built by a makefile.
    if (commandLine.responseFile || !commandLine.lineError.empty())
      error = "A makefile cannot start fpc with these folders: " + ArgumentsTooLong(args, input.limits);
    return lines;
  }

  std::string_view MakefileLineEnd() const noexcept override { return "\n"; }

  // "#!/bin/sh", a change to the source's folder (the compiler runs there,
  // so relative folders mean the same), and the command line, each ending
  // in LF; saved executable.
  // A command line that reads its folders from a response file writes that
  // file first, from the script itself, and removes it after the compiler.
  std::string BatchFileBytes(const CompositionInput& input, std::string_view commandLine) const override {
    std::string script = "#!/bin/sh\n";
    if (const std::string_view folder = FolderPart(input.sourcePath); !folder.empty()) {
      script += "cd -- " + ShellQuote(folder) + " || exit\n";
    }
    const CommandLineComposition composed = CommandLine(input);
    if (!composed.responseFile) {
      if (input.throughWine) {
        // The line the window runs, not the compiler's own line it shows.
        script += ShellQuote(input.throughWine->wine);
        for (const std::string& word : WineWords(input, composed.arguments)) script += ' ' + ShellQuote(word);
      } else {
        script += commandLine;
      }
      script += '\n';
      return script;
    }
    // The file goes into a new folder that mktemp makes for this run alone
    // (mode 0700), so nothing planted under any name can be written through
    // or block the script; the script removes the file and the folder, and
    // only those, after the compiler.
    script += "args=$(mktemp -d) || exit\n";
    script += "cat > \"$args/args\" <<'VELMORAN_ARGS' || { rm -f -- \"$args/args\"; rmdir -- \"$args\"; exit 1; }\n";
    // No line of the file can end the here-document: each is a switch.
    const std::string& text = composed.responseFile->text;
    if (input.throughWine && input.throughWine->argument) {
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        script += input.throughWine->argument(text.substr(at, end - at));
        script += '\n';
        at = end + 1;
      }
    } else {
      script += text;
    }
    script += "VELMORAN_ARGS\n";
    const std::vector<std::string>& args = composed.LaunchArguments();
    std::vector<std::string> words = input.throughWine ? WineWords(input, args) : args;
    std::string line = input.throughWine ? ShellQuote(input.throughWine->wine) + ' ' : std::string();
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) line += ' ';
      if (i != composed.responseFile->argument) {
        line += ShellQuote(words[i]);
      } else if (input.throughWine) {
        // Wine's drive Z: is the root folder.
        line += "\"@Z:$(printf '%s/args' \"$args\" | tr / '\\\\')\"";
      } else {
        line += "\"@$args/args\"";
      }
    }
    script += line;
    script += "\nstatus=$?\nrm -f -- \"$args/args\"\nrmdir -- \"$args\"\nexit $status\n";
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
  std::string RunTargetPath(const CompositionInput& input) const override {
    const std::string& sourcePath = input.sourcePath;
    const std::string name = ChangeFileExt(sourcePath, IsWindowsTarget(input.target) ? ".exe" : "");
    return OutputPath(sourcePath, ProgramFolder(input.settings, input.delphi), name);
  }
};

constexpr FreePascal kFreePascal;

}  // namespace

bool IsWindowsTarget(const TargetPlatform& target) noexcept {
  return EqualsNoCase(target.os, "win32") || EqualsNoCase(target.os, "win64") ||
         EqualsNoCase(target.os, "wince");
}

std::string ShellScriptBytes(std::string_view sourcePath, std::string_view commandLine) {
  std::string script = "#!/bin/sh\n";
  if (const std::string_view folder = FolderPart(sourcePath); !folder.empty()) {
    script += "cd -- " + ShellQuote(folder) + " || exit\n";
  }
  script.append(commandLine);
  script += '\n';
  return script;
}

const DialectRules& FreePascalRules() noexcept { return kFreePascal; }

}  // namespace velmoran::compose
