#include <gtest/gtest.h>

#include <functional>

#include "compose/compose.h"
#include "testing/case_name.h"

namespace velmoran::compose {
namespace {

constexpr const char* kCompiler = R"(C:\Bin\DCC32.EXE)";
constexpr const char* kSource = R"(C:\Src\Hello.dpr)";

Composer Make(const OptionState& options, std::string compiler = kCompiler,
              std::string source = kSource) {
  Composer c;
  c.Options = options;
  c.FCompilerPath = std::move(compiler);
  c.FSourcePath = std::move(source);
  return c;
}

OptionState EverythingGuiPentiumPro() {
  OptionState s = OptionState::AllOff();
  for (Option o : {Option::CheckBoxAll, Option::RadioButtonGUI, Option::CheckBoxHints,
                   Option::CheckBoxWarnings, Option::CheckBoxQuiet, Option::CheckBoxDOS,
                   Option::CheckBoxMapfile, Option::CheckBoxObject, Option::CheckBoxObjectCPP,
                   Option::RadioButtonO6}) {
    s[o] = true;
  }
  return s;
}

struct CommandLineCase {
  const char* name;
  std::function<Composer()> setup;
  std::string params;
  std::string commandLine;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ComposesParamsAndCommandLine) {
  Composer c = GetParam().setup();
  const std::string line = c.BuildCommandLine();
  EXPECT_EQ(c.FParams, GetParam().params);
  EXPECT_EQ(line, GetParam().commandLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"NoControlOn", [] { return Make(OptionState::AllOff()); },
                        R"(  "C:\Src\Hello.dpr")", R"(C:\Bin\DCC32.EXE  "C:\Src\Hello.dpr")"},
        CommandLineCase{"Defaults", [] { return Make(OptionState::Defaults()); },
                        R"( -CC -H -W -O3  "C:\Src\Hello.dpr")",
                        R"(C:\Bin\DCC32.EXE -CC -H -W -O3  "C:\Src\Hello.dpr")"},
        CommandLineCase{"EmptySource", [] { return Make(OptionState::Defaults(), kCompiler, ""); },
                        R"( -CC -H -W -O3  "")", R"(C:\Bin\DCC32.EXE -CC -H -W -O3  "")"},
        CommandLineCase{"EmptyCompiler", [] { return Make(OptionState::Defaults(), ""); },
                        R"( -CC -H -W -O3  "C:\Src\Hello.dpr")",
                        R"( -CC -H -W -O3  "C:\Src\Hello.dpr")"},
        CommandLineCase{"Directories",
                        [] {
                          Composer c = Make(OptionState::Defaults());
                          c.AddIncludeDirectory(R"(C:\Inc)");
                          c.AddUnitDirectory(R"(C:\Lib)");
                          c.AddUnitDirectory(R"(D:\Units)");
                          return c;
                        },
                        R"( -CC -H -W -O3 -IC:\Inc; -UC:\Lib;D:\Units;  "C:\Src\Hello.dpr")",
                        R"(C:\Bin\DCC32.EXE -CC -H -W -O3 -IC:\Inc; -UC:\Lib;D:\Units;  "C:\Src\Hello.dpr")"},
        CommandLineCase{"UnitsFilledFirstStillIncludeFirst",
                        [] {
                          Composer c = Make(OptionState::AllOff());
                          c.AddUnitDirectory("U");
                          c.AddIncludeDirectory("I");
                          return c;
                        },
                        R"( -II; -UU;  "C:\Src\Hello.dpr")",
                        R"(C:\Bin\DCC32.EXE -II; -UU;  "C:\Src\Hello.dpr")"},
        CommandLineCase{"EveryCheckBoxGuiPentiumPro", [] { return Make(EverythingGuiPentiumPro()); },
                        R"( -B -CG -H -W -Q -P -GD -J -JP -O6  "C:\Src\Hello.dpr")",
                        R"(C:\Bin\DCC32.EXE -B -CG -H -W -Q -P -GD -J -JP -O6  "C:\Src\Hello.dpr")"},
        CommandLineCase{"NothingAtAll", [] { return Make(OptionState::AllOff(), "", ""); },
                        R"(  "")", R"(  "")"},
        CommandLineCase{"OnlyEmptyUnitEntry",
                        [] {
                          Composer c = Make(OptionState::AllOff());
                          c.AddUnitDirectory("");
                          return c;
                        },
                        R"( -U;  "C:\Src\Hello.dpr")", R"(C:\Bin\DCC32.EXE -U;  "C:\Src\Hello.dpr")"},
        CommandLineCase{"BlanksAreNeverQuotedButTheSource",
                        [] {
                          Composer c = Make(OptionState::AllOff(), R"(C:\Program Files\dcc32.exe)",
                                            R"(C:\My Src\a.dpr)");
                          c.AddUnitDirectory(R"(C:\My Lib)");
                          c.AddUnitDirectory(R"(C:\My Lib)");
                          return c;
                        },
                        R"( -UC:\My Lib;C:\My Lib;  "C:\My Src\a.dpr")",
                        R"(C:\Program Files\dcc32.exe -UC:\My Lib;C:\My Lib;  "C:\My Src\a.dpr")"}),
    testing::CaseName());

TEST(CommandLine, FourCharactersWhenNothingIsSet) {
  Composer c = Make(OptionState::AllOff(), "", "");
  EXPECT_EQ(c.BuildCommandLine().size(), 4u);
}

TEST(CommandLine, BatchFileOfTheDefaultExampleIsFiftyBytes) {
  Composer c = Make(OptionState::Defaults());
  // The batch file is the command line itself, with no line end.
  EXPECT_EQ(c.BuildCommandLine().size(), 50u);
}

TEST(CommandLine, SwitchesHoldDirectorySwitchesOnlyUntilTheNextBuildSwitches) {
  Composer c = Make(OptionState::Defaults());
  c.AddIncludeDirectory("I");
  c.BuildCommandLine();
  EXPECT_EQ(c.FSwitches, " -CC -H -W -O3 -II;");
  const std::string params = c.FParams;
  c.BuildMakefile();
  EXPECT_EQ(c.FSwitches, " -CC -H -W -O3");
  EXPECT_EQ(c.FParams, params) << "FParams keeps its value until the next BuildCommandLine";
}

TEST(CommandLine, TargetTypeChangesNothingInTheCommandLine) {
  Composer c = Make(OptionState::Defaults());
  const std::string before = c.BuildCommandLine();
  for (TargetButton b : {TargetButton::RadioButtonBPL, TargetButton::RadioButtonDll,
                         TargetButton::RadioButtonProgram}) {
    c.Options.targets = {};
    c.Options[b] = true;
    EXPECT_EQ(c.BuildCommandLine(), before);
  }
}

TEST(TargetType, ReadOrderAndKeepingThePreviousValue) {
  struct Case {
    std::array<bool, kTargetButtonCount> checked;  // BPL, Unit, Dll, Program
    std::uint8_t before;
    std::uint8_t after;
  };
  const Case cases[] = {
      {{false, false, false, false}, ttNone, ttNone},
      {{false, false, false, false}, ttDll, ttDll},  // none checked keeps the old code
      {{true, false, false, false}, ttNone, ttBpl},
      {{false, true, false, false}, ttNone, ttUnit},
      {{false, false, true, false}, ttNone, ttDll},
      {{false, false, false, true}, ttNone, ttProgram},
      {{true, true, true, true}, ttNone, ttUnit},      // Unit is tested last
      {{true, false, true, true}, ttNone, ttProgram},  // then Program
      {{true, false, true, false}, ttNone, ttDll},
  };
  for (const Case& k : cases) {
    Composer c;
    c.Options.targets = k.checked;
    c.FTargetType = k.before;
    c.ReadTargetType();
    EXPECT_EQ(c.FTargetType, k.after);
  }
}

TEST(TargetType, NewComposerStartsAtZeroAndDefaultsReadAsUnit) {
  Composer c;
  EXPECT_EQ(c.FTargetType, ttNone);
  c.BuildCommandLine();
  EXPECT_EQ(c.FTargetType, ttUnit);
}

TEST(Switches, EachOptionAloneGivesItsOwnSwitch) {
  const char* expected[kOptionCount] = {" -B",  " -CC", " -CG", " -H", " -W",  " -Q",  " -P",
                                        " -GD", " -J",  " -JP", " -O3", " -O4", " -O5", " -O6"};
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    Composer c;
    c.Options = OptionState::AllOff();
    c.Options.options[i] = true;
    c.BuildSwitches();
    EXPECT_EQ(c.FSwitches, expected[i]) << "option " << i;
  }
}

TEST(JoinDirectoryList, Table) {
  struct Case {
    std::vector<std::string> entries;
    std::string joined;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, ";"},
      {{"", ""}, ";;"},
      {{"a"}, "a;"},
      {{"a", "a"}, "a;a;"},
      {{R"(C:\Lib)", R"(D:\Units)"}, R"(C:\Lib;D:\Units;)"},
  };
  for (const Case& k : cases) EXPECT_EQ(JoinDirectoryList(k.entries), k.joined);
}

// ---- Makefile ----

std::vector<std::string> FullExampleLines() {
  return {"CC=DCC32.EXE",
          "CFLAGS= -CC -H -W -O3",
          R"(INC=-IC:\Inc;)",
          R"(UNITS=-UC:\Lib;D:\Units;)",
          "TARGET=Hello.exe",
          "",
          "all: $(TARGET)",
          "",
          "$(TARGET): Hello.dpr",
          "  $(CC) $(CFLAGS) $(INC) $(UNITS) Hello.dpr",
          "",
          "clean:",
          "  del $(TARGET) *.dcu",
          ""};
}

TEST(Makefile, FullExampleIsFourteenLinesAnd218Bytes) {
  Composer c = Make(OptionState::Defaults());
  c.Options[TargetButton::RadioButtonUnit] = false;
  c.Options[TargetButton::RadioButtonProgram] = true;
  c.AddIncludeDirectory(R"(C:\Inc)");
  c.AddUnitDirectory(R"(C:\Lib)");
  c.AddUnitDirectory(R"(D:\Units)");
  const auto lines = c.BuildMakefile();
  EXPECT_EQ(lines, FullExampleLines());
  EXPECT_EQ(MakefileBytes(lines).size(), 218u);
  EXPECT_EQ(c.FTargetType, ttProgram);
}

TEST(Makefile, UnitWithoutDirectoriesIs177Bytes) {
  Composer c = Make(OptionState::Defaults(), kCompiler, R"(C:\Src\Tools.pas)");
  const auto lines = c.BuildMakefile();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "TARGET=Tools.dcu");
  EXPECT_EQ(MakefileBytes(lines).size(), 177u);
}

TEST(Makefile, EverythingEmptyIs118Bytes) {
  Composer c = Make(OptionState::AllOff(), "", "");
  const auto lines = c.BuildMakefile();
  const std::vector<std::string> expected = {
      "CC=", "CFLAGS=", "", "all: $(TARGET)", "", "$(TARGET): ",
      "  $(CC) $(CFLAGS) $(INC) $(UNITS) ", "", "clean:", "  del $(TARGET) *.dcu", ""};
  EXPECT_EQ(lines, expected);
  const std::string bytes = MakefileBytes(lines);
  EXPECT_EQ(bytes.size(), 118u);
  EXPECT_EQ(bytes.substr(bytes.size() - 25), "  del $(TARGET) *.dcu\r\n\r\n");
}

TEST(Makefile, TargetNames) {
  struct Case {
    const char* source;
    TargetButton button;
    const char* targetLine;
  };
  const Case cases[] = {
      {R"(C:\SRC\HELLO.DPR)", TargetButton::RadioButtonProgram, "TARGET=HELLO.exe"},
      {R"(C:\Src\my.unit.pas)", TargetButton::RadioButtonUnit, "TARGET=my.unit.dcu"},
      {R"(C:\src.dir\prog)", TargetButton::RadioButtonProgram, "TARGET=prog.exe"},
      {"name.", TargetButton::RadioButtonUnit, "TARGET=name.dcu"},
      {R"(C:\Src\lib.dpk)", TargetButton::RadioButtonBPL, "TARGET=lib.bpl"},
      {R"(C:\Src\lib.dpr)", TargetButton::RadioButtonDll, "TARGET=lib.dll"},
      {"/home/ann/my.src/prog", TargetButton::RadioButtonProgram, "TARGET=prog.exe"},
      {"", TargetButton::RadioButtonUnit, "TARGET=.dcu"},
  };
  for (const Case& k : cases) {
    Composer c = Make(OptionState::AllOff(), kCompiler, k.source);
    c.Options[k.button] = true;
    const auto lines = c.BuildMakefile();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], k.targetLine) << k.source;
  }
}

TEST(Makefile, NoTargetLineForTypeZeroAndRulesStillNameTarget) {
  Composer c = Make(OptionState::Defaults());
  c.Options.targets = {};
  const auto lines = c.BuildMakefile();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "all: $(TARGET)");
}

TEST(Makefile, DirectoryLinesFollowListsNotTheOrderOfFilling) {
  Composer c = Make(OptionState::AllOff());
  c.AddUnitDirectory("B");
  c.AddUnitDirectory("A");
  c.AddIncludeDirectory("I");
  const auto lines = c.BuildMakefile();
  EXPECT_EQ(lines[2], "INC=-II;");
  EXPECT_EQ(lines[3], "UNITS=-UB;A;");
}

TEST(Makefile, ToolAndSourceAppearByFileNameOnly) {
  Composer c = Make(OptionState::AllOff(), "/opt/delphi/bin/dcc32", "/home/ann/src/Hello.dpr");
  const auto lines = c.BuildMakefile();
  EXPECT_EQ(lines[0], "CC=dcc32");
  EXPECT_EQ(lines[5], "$(TARGET): Hello.dpr");
  EXPECT_EQ(lines[6], "  $(CC) $(CFLAGS) $(INC) $(UNITS) Hello.dpr");
}

}  // namespace
}  // namespace velmoran::compose
