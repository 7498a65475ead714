// A Lazarus project's build modes, the program each writes, and the plain
// compiler's import with what Lazarus implies and the packages it needs.
#include "shell/lazarus_build.h"

#include <gtest/gtest.h>

#include "testing/case_name.h"

namespace velmoran::shell {
namespace {

using List = std::vector<std::string>;

// The two targets differ in their system alone, so a differing path in the tests below is due to
// that.
const compose::TargetPlatform kLinux{"linux", "x86_64"};
const compose::TargetPlatform kWin64{"win64", "x86_64"};

// As LazUnicodeConsole.lpi has them, and a third mode with a folder.
LazarusProject TwoModes() {
  // The members of a mode are its name, the mark, the target file name, whether the target's
  // naming conventions apply, and the unit output folder. An empty convention counts as on; only
  // "False" turns it off.
  LazarusProject p;
  p.mainSource = "LazUnicodeConsole.lpr";
  p.buildModes = {{"UTF8", true, "LazUnicodeConsole", "", "lib/$(TargetCPU)-$(TargetOS)"},
                  {"UTF16", false, "", "", "lib/$(TargetCPU)-$(TargetOS)"},
                  {"Release", false, "bin/$(TargetOS)/lazuc", "False", ""}};
  return p;
}

// With the mark on UTF8, then on UTF16, then on none, the answers are UTF8, UTF16 and again UTF8.
// A project without modes gives an empty name, not an error.
TEST(LazarusBuild, TheMarkedModeElseTheFirstElseNone) {
  LazarusProject p = TwoModes();
  EXPECT_EQ(MarkedBuildMode(p), "UTF8");
  p.buildModes[0].marked = false;
  p.buildModes[1].marked = true;
  EXPECT_EQ(MarkedBuildMode(p), "UTF16");
  p.buildModes[1].marked = false;
  EXPECT_EQ(MarkedBuildMode(p), "UTF8");
  EXPECT_EQ(MarkedBuildMode(LazarusProject{}), "");
}

// A path of nullopt means that no program file can be named for this mode and target.
struct TargetCase {
  const char* name;
  const char* mode;
  compose::TargetPlatform target;
  std::optional<std::string> path;
};

class LazarusTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(LazarusTarget, AsLazarusNamesIt) {
  const TargetCase& c = GetParam();
  EXPECT_EQ(LazarusTargetPath(TwoModes(), c.mode, "/p/uc", c.target), c.path);
}

// For UTF16 the folder lib/$(TargetCPU)-$(TargetOS) becomes lib/x86_64-linux, and
// LazUnicodeConsole.lpr without its extension gives the file name. A mode that has a file name
// does not use the unit output folder: UTF8 has both, and its program lies directly in /p/uc.
INSTANTIATE_TEST_SUITE_P(
    Table, LazarusTarget,
    ::testing::Values(
        TargetCase{"FileNameFromTheProjectFolder", "UTF8", kLinux, "/p/uc/LazUnicodeConsole"},
        TargetCase{"ExeForAWindowsTarget", "UTF8", kWin64, "/p/uc/LazUnicodeConsole.exe"},
        // No file name: the main source's name in the unit output folder.
        TargetCase{"NoNameGoesToTheUnitOutputFolder", "UTF16", kLinux, "/p/uc/lib/x86_64-linux/LazUnicodeConsole"},
        TargetCase{"MacrosInTheFileName", "Release", kLinux, "/p/uc/bin/linux/lazuc"},
        TargetCase{"ConventionsTurnedOffAddNoExe", "Release", kWin64, "/p/uc/bin/win64/lazuc"},
        TargetCase{"ModeNamesIgnoreLetterCase", "utf16", kLinux, "/p/uc/lib/x86_64-linux/LazUnicodeConsole"},
        TargetCase{"UnknownMode", "Debug", kLinux, std::nullopt}),
    testing::CaseName());

TEST(LazarusBuild, TargetWithAMacroLazarusAloneKnowsHasNoPath) {
  LazarusProject p = TwoModes();
  p.buildModes[0].targetFilename = "$(LazarusDir)/demo";
  EXPECT_EQ(LazarusTargetPath(p, "UTF8", "/p/uc", kLinux), std::nullopt);
  // An absolute file name is kept and not put below the project folder.
  p.buildModes[0].targetFilename = "/opt/out/demo";
  EXPECT_EQ(LazarusTargetPath(p, "UTF8", "/p/uc", kLinux), "/opt/out/demo");
  // Without a name and without a main source there is nothing to name it after.
  p.buildModes[1].unitOutputDirectory.clear();
  // With neither a file name nor a unit output folder, the program lies in the project folder
  // under the main source's name.
  EXPECT_EQ(LazarusTargetPath(p, "UTF16", "/p/uc", kLinux), "/p/uc/LazUnicodeConsole");
  p.mainSource.clear();
  EXPECT_EQ(LazarusTargetPath(p, "UTF16", "/p/uc", kLinux), std::nullopt);
}

// The plain compiler gets what Lazarus implies, and is told of each package
// it cannot have; what the default mode's mapping listed for them is gone.
TEST(LazarusBuild, WhatABuildRunsOfTheProjectsOwnIsNamed) {
  // The command that runs before the build is named bare, the other two with a label in front,
  // joined by commas. $(CompPath), in any letter case, is the usual compiler and not a command of
  // the project's own, so it is not named, and a command of blanks counts as none. An empty result
  // means that there is nothing to ask about.
  const struct {
    const char* before;
    const char* after;
    const char* compiler;
    const char* named;
  } cases[] = {
      {"", "", "", ""},
      {"", "", "$(CompPath)", ""},
      {"", " ", "$(comppath)", ""},
      {"sh gen.sh", "", "", "sh gen.sh"},
      {"", "sh post.sh", "", "after it: sh post.sh"},
      {"", "", "$(ProjPath)/tools/fpc", "as its compiler: $(ProjPath)/tools/fpc"},
      {"make", "rm -rf x", "/opt/fpc", "make, after it: rm -rf x, as its compiler: /opt/fpc"},
  };
  for (const auto& c : cases) {
    LazarusBuildMode mode;
    mode.executeBefore = c.before;
    mode.executeAfter = c.after;
    mode.compilerPath = c.compiler;
    EXPECT_EQ(OwnBuildCommands(mode), c.named) << c.before << '|' << c.after << '|' << c.compiler;
  }
  EXPECT_EQ(LazbuildQuestion("make"), "This project runs before its build: make; Build with lazbuild?");
  // The answer is the project's and the commands': either changed asks anew.
  const std::string key = LazbuildAnswerKey("/src/Hello.lpi", "make");
  // The key must be the same for the same input, or an answer given once would not be found again.
  EXPECT_EQ(key, LazbuildAnswerKey("/src/Hello.lpi", "make"));
  EXPECT_NE(key, LazbuildAnswerKey("/src/Hello.lpi", "make all"));
  EXPECT_NE(key, LazbuildAnswerKey("/other/Hello.lpi", "make"));
  // The key holds only the letter P and lower-case hexadecimal digits, so neither the path nor the
  // command can be read in it or bring in characters such as a slash or a space.
  EXPECT_EQ(key.find_first_not_of("P0123456789abcdef"), std::string::npos);
}

TEST(LazarusBuild, PlainCompilerImportAppliesTheImpliedDefaultsAndNamesThePackages) {
  // The letters of -Scghi belong to one project switch each: c to cStyleOperator, g to allowLabel,
  // h to useAnsiStrings and i to cppInline. A switch that is not given counts as on. With c and i
  // turned off -Sgh is left, and with all four off there is no -S at all. The implied flags stand
  // before the custom options. What the project itself accounts for leaves unmapped, while entries
  // such as IncludeAssertionCode stay.
  const struct {
    const char* name;
    LazarusOptions options;
    LazarusProject project;
    compose::SyntaxMode mode;
    std::string flags;
    List unmapped;
    List needs;
  } cases[] = {
      {"NothingSaid", {}, {}, compose::SyntaxMode::ObjFpc, "-Scghi", {}, {}},
      {"ModeAndCustomOptionsKept",
       {.syntaxMode = "Delphi", .customOptions = "-dUseCThreads"},
       {},
       compose::SyntaxMode::Delphi,
       "-Scghi -dUseCThreads",
       {},
       {}},
      {"SwitchesTurnedOff",
       {.others = {"Parsing/SyntaxOptions/CStyleOperator False", "Parsing/SyntaxOptions/CPPInline False",
                   "Parsing/SyntaxOptions/IncludeAssertionCode True"}},
       {.cStyleOperator = "False", .cppInline = "False"},
       compose::SyntaxMode::ObjFpc,
       "-Sgh",
       {"Parsing/SyntaxOptions/IncludeAssertionCode True"},
       {}},
      {"AllTurnedOff",
       {},
       {.cStyleOperator = "False", .allowLabel = "False", .useAnsiStrings = "False", .cppInline = "False"},
       compose::SyntaxMode::ObjFpc,
       "",
       {},
       {}},
      {"PackagesButFpcsOwn",
       {.others = {"required package LazUtils", "required package FCL", "build mode Release"}},
       {.requiredPackages = {"LazUtils", "FCL", "LCL"}},
       compose::SyntaxMode::ObjFpc,
       "-Scghi",
       {"build mode Release"},
       {"LazUtils", "LCL"}},
  };
  for (const auto& c : cases) {
    // Filled by the call through a reference, so each row starts with an empty list. It follows
    // requiredPackages of the project: LCL is in it although the options do not mention it, and
    // FCL is left out.
    List needs;
    const ImportedProject imported = MapLazarusProject(c.options, c.project, "/p", "demo", kLinux, needs);
    EXPECT_EQ(imported.settings.build.syntaxMode, c.mode) << c.name;
    EXPECT_EQ(imported.settings.additionalFlags, c.flags) << c.name;
    EXPECT_EQ(imported.unmapped, c.unmapped) << c.name;
    EXPECT_EQ(needs, c.needs) << c.name;
  }
  EXPECT_EQ(PackageNeededNote("/p/demo.lpi", "LazUtils"), "/p/demo.lpi needs the package LazUtils: build with lazbuild");
}

}  // namespace
}  // namespace velmoran::shell
