// The lazbuild dialect: when it builds, its command line and argument list,
// what of the window's options reaches lazbuild, the makefile, the script
// and the program Run starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/compose.h"
#include "testing/case_name.h"

namespace velmoran::compose {
namespace {

using Args = std::vector<std::string>;

CompositionInput Lazarus(const OptionState& options = OptionState::AllOff()) {
  CompositionInput in;
  in.dialect = Dialect::Lazbuild;
  in.options = options;
  in.compilerPath = "/usr/bin/fpc";
  in.sourcePath = "/src/my app/Demo.lpr";
  in.lazarus.lazbuildPath = "/usr/bin/lazbuild";
  return in;
}

TEST(LazbuildDialect, ChosenWhenTheWindowHasLazbuildForTheProjectOrTheCompilerIsLazbuild) {
  LazarusBuild none;
  LazarusBuild with;
  with.lazbuildPath = "/opt/lazarus/lazbuild";
  // A configured lazbuild path decides before the compiler's name is looked at, so even DCC32.EXE
  // in the next line yields Lazbuild. Only with that path empty does the name choose.
  EXPECT_EQ(DialectForBuild("/usr/bin/fpc", with), Dialect::Lazbuild);
  EXPECT_EQ(DialectForBuild("C:\\Delphi\\DCC32.EXE", with), Dialect::Lazbuild);
  EXPECT_EQ(DialectForBuild("/usr/bin/fpc", none), Dialect::FreePascal);
  EXPECT_EQ(DialectForBuild("DCC32.EXE", none), Dialect::Dcc32);
  // The folder and the letter case are ignored here, but the rest of the name must match whole:
  // lazbuild-2.2 below is not taken for lazbuild and gets Dcc32.
  EXPECT_EQ(DialectForCompiler("/usr/local/bin/LazBuild"), Dialect::Lazbuild);
  EXPECT_EQ(DialectForCompiler("/usr/bin/lazbuild-2.2"), Dialect::Dcc32);
}

// One row of inputs and the full line they must give. An empty build mode or widget set leaves its
// argument out; an empty project path falls back to the source's name with .lpi.
struct LineCase {
  const char* name;
  std::vector<Option> on;
  const char* buildMode;
  const char* widgetSet;
  const char* projectPath;
  const char* line;
};

// Carries the table's parameter only. The plain TESTs of the same name below run as a suite of
// their own, because the table's cases are registered under the prefix Table/.
class LazbuildLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LazbuildLine, ComposesArgumentsAndTheQuotedLine) {
  const LineCase& c = GetParam();
  OptionState options = OptionState::AllOff();
  for (Option o : c.on) options[o] = true;
  CompositionInput in = Lazarus(options);
  in.lazarus.buildMode = c.buildMode;
  in.lazarus.widgetSet = c.widgetSet;
  in.lazarus.projectPath = c.projectPath;
  const CommandLineComposition composed = ComposeCommandLine(in);
  EXPECT_EQ(composed.commandLine, c.line);
  // The switches are the line between the program and the project.
  const std::string_view line = composed.commandLine;
  // paramsBegin is the offset just past the program, before the blank that follows it. For
  // "/usr/bin/lazbuild -B '/src/my app/Demo.lpi'" it is 17, and Switches() is " -B" with its
  // leading blank.
  EXPECT_EQ(line.substr(0, composed.paramsBegin), "/usr/bin/lazbuild");
  // No setting reaches lazbuild, so the switches must be the option switches and nothing more.
  EXPECT_EQ(composed.Switches(), composed.OptionSwitches());
  // Skipping program and switches must land on the blank before the quoted project. In the Plain
  // case the switches are empty and that blank comes directly at paramsBegin.
  EXPECT_TRUE(line.substr(composed.paramsBegin + composed.Switches().size()).starts_with(" '/src/my app/"));
}

// The rows also fix the order: the build mode stands before -B, and -q before --ws. Quotes go
// around the value of --build-mode alone, which the shell still joins into one word.
INSTANTIATE_TEST_SUITE_P(
    Table, LazbuildLine,
    ::testing::Values(
        LineCase{"Plain", {}, "", "", "", "/usr/bin/lazbuild '/src/my app/Demo.lpi'"},
        LineCase{"ModeAndBuildAll", {Option::BuildAll}, "Release", "", "",
                 "/usr/bin/lazbuild --build-mode=Release -B '/src/my app/Demo.lpi'"},
        LineCase{"ModeWithBlankIsOneWord", {}, "Debug Linux", "", "",
                 "/usr/bin/lazbuild --build-mode='Debug Linux' '/src/my app/Demo.lpi'"},
        LineCase{"WidgetSetAndQuiet", {Option::Quiet}, "", "qt5", "",
                 "/usr/bin/lazbuild -q --ws=qt5 '/src/my app/Demo.lpi'"},
        // Everything the .lpi decides adds nothing, whatever its control says.
        LineCase{"OptionsOfTheLpiAddNothing",
                 {Option::Console, Option::Gui, Option::Hints, Option::Warnings, Option::DosFileNames,
                  Option::DetailedMapFile, Option::ObjectFile, Option::CppObjectFile, Option::I386,
                  Option::Pentium},
                 "", "", "", "/usr/bin/lazbuild '/src/my app/Demo.lpi'"},
        LineCase{"OpenedLpiOfAnotherName", {Option::BuildAll}, "", "", "/src/my app/project1.lpi",
                 "/usr/bin/lazbuild -B '/src/my app/project1.lpi'"}),
    testing::CaseName());

TEST(LazbuildLine, SettingsAndFolderListsStayForThePlainCompiler) {
  CompositionInput in = Lazarus();
  in.settings.additionalFlags = "-dUseCThreads";
  in.settings.defines = "DEBUG";
  in.settings.syntaxMode = SyntaxMode::Delphi;
  in.settings.outputDirectory = "bin";
  in.unitDirectories.Add("/src/lib");
  in.includeDirectories.Add("/src/inc");
  const CommandLineComposition composed = ComposeCommandLine(in);
  // The argument list holds the project path without quotes, since no shell reads it; only
  // commandLine is quoted.
  EXPECT_EQ(composed.arguments, (Args{"/usr/bin/lazbuild", "/src/my app/Demo.lpi"}));
  // Settings that do not apply are left out silently instead of being reported as an error.
  EXPECT_TRUE(composed.settingsError.empty());
  // Running over kSettingCount makes a newly added setting fail here if it is marked applicable to
  // lazbuild.
  for (std::size_t s = 0; s < kSettingCount; ++s)
    EXPECT_FALSE(SettingApplicable(Dialect::Lazbuild, static_cast<Setting>(s))) << kSettingKeys[s];
  EXPECT_FALSE(TraitsOf(Dialect::Lazbuild).directoryLists);
}

TEST(LazbuildLine, ACompilerNamedLazbuildIsTheProgramWhenNoneIsConfigured) {
  CompositionInput in = Lazarus();
  // The dialect is already set by Lazarus(), so this covers only which program gets named, not how
  // the dialect is chosen.
  in.lazarus.lazbuildPath.clear();
  in.compilerPath = "/opt/laz/lazbuild";
  EXPECT_EQ(ComposeCommandLine(in).commandLine, "/opt/laz/lazbuild '/src/my app/Demo.lpi'");
}

TEST(LazbuildApplicability, OnlyBuildAllAndQuietAndNoTargetButtons) {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const auto option = static_cast<Option>(i);
    // This one condition drives both checks below, so an option newly passed to lazbuild needs its
    // applicability, its caption and this line changed together.
    const bool expected = option == Option::BuildAll || option == Option::Quiet;
    EXPECT_EQ(OptionApplicable(Dialect::Lazbuild, TargetPlatform{}, option), expected) << i;
    // An option lazbuild takes names the argument in its caption.
    EXPECT_EQ(OptionCaption(Dialect::Lazbuild, option).empty(), !expected) << i;
  }
  for (std::size_t i = 0; i < kTargetButtonCount; ++i)
    EXPECT_FALSE(TargetButtonApplicable(Dialect::Lazbuild, static_cast<TargetButton>(i)));
}

TEST(LazbuildMakefile, CallsLazbuildAsTheCommandLineDoesFromTheSourceFolder) {
  CompositionInput in = Lazarus(OptionState::AllOff());
  in.options[Option::BuildAll] = true;
  in.lazarus.buildMode = "UTF16";
  in.lazarus.targetPath = "/src/my app/bin/demo";
  const Composition composed = Compose(in);
  EXPECT_TRUE(composed.makefileError.empty());
  // Compared byte for byte because make needs the tab before each recipe line. Names inside the
  // source folder become relative to it, so /src/my app/bin/demo turns into bin/demo and the
  // folder's blank needs no quoting. The target is listed as .PHONY, which makes make call
  // lazbuild even when the program is newer than the .lpi.
  EXPECT_EQ(MakefileBytes(Dialect::Lazbuild, composed.makefile),
            "LAZBUILD=/usr/bin/lazbuild\n"
            "LAZFLAGS=--build-mode=UTF16 -B\n"
            "TARGET=bin/demo\n"
            "\n"
            ".PHONY: all clean $(TARGET)\n"
            "all: $(TARGET)\n"
            "\n"
            "PROJECT=Demo.lpi\n"
            "$(TARGET): $(PROJECT)\n"
            "\t$(LAZBUILD) $(LAZFLAGS) Demo.lpi\n"
            "\n"
            "clean:\n"
            "\trm -f -- bin/demo\n"
            "\n");
}

TEST(LazbuildMakefile, NamesOutsideTheSourceFolderStayWholeAndUnnameableOnesAreRefused) {
  CompositionInput in = Lazarus();
  in.lazarus.projectPath = "/projects/a b/p.lpi";
  in.lazarus.targetPath = "/out/my$prog";
  Composition composed = Compose(in);
  EXPECT_TRUE(composed.makefileError.empty());
  // Make would read a single $ as the start of a variable, so it is doubled. The indexes here are
  // the makefile's lines counted from 0, in the layout of the test above.
  EXPECT_EQ(composed.makefile[2], "TARGET=/out/my$$prog");
  // In a prerequisite make splits names at blanks and wants a backslash; in the recipe two lines
  // on, the shell reads the name and quotes do the work.
  EXPECT_EQ(composed.makefile[7], "PROJECT=/projects/a\\ b/p.lpi");
  EXPECT_EQ(composed.makefile[9], "\t$(LAZBUILD) $(LAZFLAGS) '/projects/a b/p.lpi'");
  // Both readers are served: make turns $$ into $, then the single quotes keep the shell from
  // expanding $prog.
  EXPECT_EQ(composed.makefile[12], "\trm -f -- '/out/my$$prog'");

  // A % in a target name would make the rule a pattern rule, so the name is refused. The message
  // gives it relative to the source folder.
  in.lazarus.targetPath = "/src/my app/50%";
  composed = Compose(in);
  EXPECT_NE(composed.makefileError.find("cannot name the file 50%"), std::string::npos) << composed.makefileError;
}

TEST(LazbuildRun, StartsTheProjectsTargetElseThePathLazbuildWritesByDefault) {
  CompositionInput in = Lazarus();
  EXPECT_EQ(RunTargetPath(in), "/src/my app/Demo");
  in.lazarus.projectPath = "/src/my app/project1.lpi";
  EXPECT_EQ(RunTargetPath(in), "/src/my app/project1");
  // The project path is still set from the step above, so this shows that an explicit target path
  // wins over the name derived from the .lpi.
  in.lazarus.targetPath = "/src/my app/lib/x86_64-linux/demo";
  EXPECT_EQ(RunTargetPath(in), "/src/my app/lib/x86_64-linux/demo");
}

TEST(LazbuildScript, ChangesToTheSourceFolderThenRunsTheLine) {
  const CompositionInput in = Lazarus();
  const std::string line = ComposeCommandLine(in).commandLine;
  // The "|| exit" keeps lazbuild from running in the wrong folder when cd fails, and "--" keeps a
  // folder starting with a dash from being read as an option. The composed line follows unchanged.
  EXPECT_EQ(BatchFileBytes(in, line),
            "#!/bin/sh\ncd -- '/src/my app' || exit\n/usr/bin/lazbuild '/src/my app/Demo.lpi'\n");
  EXPECT_TRUE(TraitsOf(Dialect::Lazbuild).script);
}

}  // namespace
}  // namespace velmoran::compose
