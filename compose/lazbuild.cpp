#include "compose/lazbuild.h"

#include <array>

#include "base/text.h"
#include "compose/free_pascal.h"
#include "compose/make_quote.h"
#include "compose/paths.h"
#include "compose/shell_quote.h"

namespace velmoran::compose {
namespace {

// What lazbuild makes of an option: its argument, or nothing (the .lpi says it).
struct LazbuildRow {
  std::string_view argument;
  std::string_view caption;
};

// Indexed by Option. lazbuild's -B rebuilds the project's own units (not
// the packages'); -q makes lazbuild itself say less.
constexpr std::array<LazbuildRow, kOptionCount> kRows{{
    {"-B", "Build All (-B)"},  // BuildAll
    {"", ""},                  // Console: the .lpi's
    {"", ""},                  // Gui: the .lpi's
    {"", ""},                  // Hints: the .lpi's
    {"", ""},                  // Warnings: the .lpi's
    {"-q", "Quiet (-q)"},      // Quiet
    {"", ""},                  // DosFileNames
    {"", ""},                  // DetailedMapFile
    {"", ""},                  // ObjectFile
    {"", ""},                  // CppObjectFile
    {"", ""},                  // I386: the .lpi's target processor
    {"", ""},                  // I486
    {"", ""},                  // Pentium
    {"", ""},                  // PentiumPro
}};

std::string ProjectPath(const CompositionInput& input) {
  const std::string& project = input.lazarus.projectPath;
  return project.empty() ? ChangeFileExt(input.sourcePath, ".lpi") : project;
}

std::string TargetPath(const CompositionInput& input) {
  const std::string& target = input.lazarus.targetPath;
  return target.empty() ? ChangeFileExt(ProjectPath(input), "") : target;
}

// `path` as make sees it from the source's folder, where it runs: relative
// when inside that folder.
std::string_view FromSourceFolder(std::string_view path, std::string_view sourcePath) {
  const std::size_t slash = sourcePath.rfind('/');
  if (slash == std::string_view::npos) return path;
  const std::string_view folder = sourcePath.substr(0, slash + 1);
  if (path.size() > folder.size() && path.starts_with(folder)) return path.substr(folder.size());
  return path;
}

// One argument for a POSIX shell; of "--name=value" only the value is quoted
// when it needs it, as people write it.
std::string QuoteArgument(std::string_view argument) {
  if (argument.starts_with("--")) {
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      const std::string_view name = argument.substr(0, equals + 1);
      if (name.find_first_not_of("-abcdefghijklmnopqrstuvwxyz=") == std::string_view::npos)
        return std::string(name) + ShellQuote(argument.substr(equals + 1));
    }
  }
  return ShellQuote(argument);
}

class Lazbuild final : public DialectRules {
 public:
  constexpr Lazbuild() = default;

  bool NamesCompiler(std::string_view stem) const noexcept override {
    return base::EqualsNoCase(stem, "lazbuild");
  }

  // lazbuild makes the project's folders and asks its compiler for the
  // target itself; the folder lists mean nothing to it (the .lpi has its own).
  DialectTraits Traits() const noexcept override {
    return {.argumentList = true,
            .script = true,
            .probesTarget = false,
            .targetFollowsSource = false,
            .makesOutputFolders = false,
            .directoryLists = false};
  }
  std::string_view OptionCaption(Option option) const noexcept override {
    return kRows[static_cast<std::size_t>(option)].caption;
  }

  bool OptionApplicable(const TargetPlatform& /*target*/, Option option) const noexcept override {
    return !kRows[static_cast<std::size_t>(option)].argument.empty();
  }
  // The .lpi says what the project builds.
  bool TargetButtonApplicable(TargetButton /*button*/) const noexcept override { return false; }
  // Every build setting is the .lpi's; Additional Flags are kept for the
  // plain compiler, since words meant for fpc ("-dX") mean other things to
  // lazbuild ("-d" skips the packages).
  bool SettingApplicable(Setting /*setting*/) const noexcept override { return false; }

  CommandLineComposition CommandLine(const CompositionInput& input) const override {
    const LazarusBuild& lazarus = input.lazarus;
    CommandLineComposition result;
    std::vector<std::string>& args = result.arguments;
    args.push_back(lazarus.lazbuildPath.empty() ? input.compilerPath : lazarus.lazbuildPath);
    if (!lazarus.buildMode.empty()) args.push_back("--build-mode=" + lazarus.buildMode);
    for (std::size_t i = 0; i < kOptionCount; ++i) {
      if (input.options.options[i] && !kRows[i].argument.empty()) args.emplace_back(kRows[i].argument);
    }
    if (!lazarus.widgetSet.empty()) args.push_back("--ws=" + lazarus.widgetSet);
    result.includeSwitchesBegin = result.unitSwitchesBegin = args.size();
    args.push_back(ProjectPath(input));

    std::string& line = result.commandLine;
    line = ShellQuote(args[0]);
    result.paramsBegin = line.size();
    for (std::size_t i = 1; i < args.size(); ++i) {
      line += ' ';
      line += QuoteArgument(args[i]);
      if (i + 2 == args.size()) result.switchesSize = result.optionSwitchesSize = line.size() - result.paramsBegin;
    }
    return result;
  }

  // lazbuild decides what is out of date, so the target is always remade;
  // clean removes the program (lazbuild keeps no list of its units).
  std::vector<std::string> Makefile(const CompositionInput& input, const CommandLineComposition& commandLine,
                                    std::string& error) const override {
    const std::string projectPath = ProjectPath(input);
    const std::string targetPath = TargetPath(input);
    const std::string_view project = FromSourceFolder(projectPath, input.sourcePath);
    const std::string_view target = FromSourceFolder(targetPath, input.sourcePath);
    const std::pair<std::string_view, bool> names[] = {{target, true}, {project, false}};
    for (const auto& [name, asTarget] : names) {
      if (const std::string why = MakeUnnameable(name, asTarget); !why.empty())
        error = "A makefile cannot name the file " + std::string(name) + ": it holds " + why;
    }
    for (const std::string& arg : commandLine.arguments) {
      if (arg.find_first_of("\r\n") != std::string::npos) error = "A makefile cannot hold a line break: " + arg;
    }
    std::vector<std::string> lines;
    lines.reserve(14);
    lines.push_back("LAZBUILD=" + MakeValueText(ShellQuote(commandLine.arguments.front())));
    std::string_view flags = commandLine.OptionSwitches();
    if (flags.starts_with(' ')) flags.remove_prefix(1);
    lines.push_back("LAZFLAGS=" + MakeValueText(flags));
    lines.push_back("TARGET=" + MakeFileName(target));
    lines.emplace_back();
    lines.emplace_back(".PHONY: all clean $(TARGET)");
    lines.emplace_back("all: $(TARGET)");
    lines.emplace_back();
    lines.push_back("PROJECT=" + MakeFileName(project));
    lines.emplace_back("$(TARGET): $(PROJECT)");
    lines.push_back("\t$(LAZBUILD) $(LAZFLAGS) " + MakeRecipeText(ShellQuote(project)));
    lines.emplace_back();
    lines.emplace_back("clean:");
    lines.push_back("\trm -f -- " + MakeRecipeText(ShellQuote(target)));
    lines.emplace_back();
    return lines;
  }

  std::string_view MakefileLineEnd() const noexcept override { return "\n"; }

  std::string BatchFileBytes(const CompositionInput& input, std::string_view commandLine) const override {
    return ShellScriptBytes(input.sourcePath, commandLine);
  }

  // The .lpi names the program; the makefile takes it from the input.
  std::string TargetFileName(const TargetPlatform& /*target*/, TargetType /*targetType*/,
                             std::string_view /*sourceName*/) const override {
    return {};
  }

  // Never a guess: a file of the guessed name may be one the project ships.
  std::string RunTargetPath(const CompositionInput& input) const override {
    return input.lazarus.targetUnknown ? std::string() : TargetPath(input);
  }
};

constexpr Lazbuild kLazbuild;

}  // namespace

const DialectRules& LazbuildRules() noexcept { return kLazbuild; }

}  // namespace velmoran::compose
