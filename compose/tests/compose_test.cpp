/*
 * Pins down the bytes that composing produces for the DCC32 dialect: switches, parameter string,
 * command line and makefile, along with the choice of dialect and target type. Most cases build an
 * input with Make, adjust its options or folder lists, and compare the result of
 * ComposeCommandLine or Compose with literal text. Blanks, semicolons and line ends count, so a
 * change of spacing fails here. Some cases run both functions on one input to show that they
 * agree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "compose/compose.h"
#include "testing/case_name.h"

namespace velmoran::compose {
namespace {

// Both paths are 16 characters long, which the byte count of the default example relies on.
constexpr const char* kCompiler = R"(C:\Bin\DCC32.EXE)";
constexpr const char* kSource = R"(C:\Src\Hello.dpr)";

// Fills in options, compiler and source; the folder lists stay empty and the previous target type
// stays None unless a test sets them.
CompositionInput Make(const OptionState& options, std::string compiler = kCompiler,
                      std::string source = kSource) {
  CompositionInput c;
  c.options = options;
  c.compilerPath = std::move(compiler);
  c.sourcePath = std::move(source);
  return c;
}

// Ten options at once, with Gui as the application type and PentiumPro as the processor. The
// expected switches come in the composer's order, not in that of this list.
OptionState EverythingGuiPentiumPro() {
  OptionState s = OptionState::AllOff();
  for (Option o : {Option::BuildAll, Option::Gui, Option::Hints, Option::Warnings, Option::Quiet,
                   Option::DosFileNames, Option::DetailedMapFile, Option::ObjectFile,
                   Option::CppObjectFile, Option::PentiumPro}) {
    s[o] = true;
  }
  return s;
}

// The table fixes how far a name may differ: "fpc" has to be the whole name apart from ".exe",
// while names starting with "ppc" may go on, as "ppcx64-3.2.2" does. Letter case is ignored. What
// matches neither, such as "fpcmake", "pp" or an empty path, falls to Dcc32.
TEST(DialectForCompiler, FileNameDecides) {
  const std::pair<const char*, Dialect> cases[] = {
      {"/usr/bin/fpc", Dialect::FreePascal},
      {"fpc", Dialect::FreePascal},
      {R"(C:\FPC\bin\FPC.EXE)", Dialect::FreePascal},
      {"/usr/bin/ppcx64", Dialect::FreePascal},
      {R"(C:\pp\PPC386.EXE)", Dialect::FreePascal},
      {"/usr/bin/ppcx64-3.2.2", Dialect::FreePascal},
      {"/opt/ppc", Dialect::FreePascal},
      {R"(C:\Bin\DCC32.EXE)", Dialect::Dcc32},
      {"/usr/bin/fpcmake", Dialect::Dcc32},
      {"/usr/bin/x86_64-linux-gnu-fpc-3.2.2", Dialect::Dcc32},
      {"/usr/bin/pp", Dialect::Dcc32},
      {"/opt/fpc/bin/", Dialect::Dcc32},  // a folder's name does not count
      {"/home/ppc/dcc32", Dialect::Dcc32},
      {"", Dialect::Dcc32},
  };
  for (const auto& [path, dialect] : cases) EXPECT_EQ(DialectForCompiler(path), dialect) << path;
}

struct CommandLineCase {
  const char* name;
  // A function rather than a finished input, so each case builds its own input when its test runs.
  std::function<CompositionInput()> setup;
  std::string params;
  std::string commandLine;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Params() is the command line without the compiler's path, so a case with an empty compiler has
// the same text in both.
TEST_P(CommandLine, ComposesParamsAndCommandLine) {
  const CommandLineComposition c = ComposeCommandLine(GetParam().setup());
  EXPECT_EQ(c.Params(), GetParam().params);
  EXPECT_EQ(c.commandLine, GetParam().commandLine);
}

// Each switch brings its own leading blank, and two blanks stand before the quoted source. With no
// switch set, those two blanks remain directly after the compiler; an empty source still leaves
// its pair of quotes.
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
                          // Every folder is closed by ";", the last one too, and one -I or -U
                          // serves its whole list: two unit folders give -UC:\Lib;D:\Units; as a
                          // single switch.
                          CompositionInput c = Make(OptionState::Defaults());
                          c.includeDirectories.Add(R"(C:\Inc)");
                          c.unitDirectories.Add(R"(C:\Lib)");
                          c.unitDirectories.Add(R"(D:\Units)");
                          return c;
                        },
                        R"( -CC -H -W -O3 -IC:\Inc; -UC:\Lib;D:\Units;  "C:\Src\Hello.dpr")",
                        R"(C:\Bin\DCC32.EXE -CC -H -W -O3 -IC:\Inc; -UC:\Lib;D:\Units;  "C:\Src\Hello.dpr")"},
        CommandLineCase{"UnitsFilledFirstStillIncludeFirst",
                        [] {
                          // The lists are filled in the reverse of the order in which their
                          // switches come out, so this fails if the switches follow the filling.
                          CompositionInput c = Make(OptionState::AllOff());
                          c.unitDirectories.Add("U");
                          c.includeDirectories.Add("I");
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
                          // An empty entry still makes the list non-empty: it joins to ";" and so
                          // brings out the switch " -U;".
                          CompositionInput c = Make(OptionState::AllOff());
                          c.unitDirectories.Add("");
                          return c;
                        },
                        R"( -U;  "C:\Src\Hello.dpr")", R"(C:\Bin\DCC32.EXE -U;  "C:\Src\Hello.dpr")"},
        CommandLineCase{"BlanksAreNeverQuotedButTheSource",
                        [] {
                          CompositionInput c = Make(OptionState::AllOff(),
                                                    R"(C:\Program Files\dcc32.exe)",
                                                    R"(C:\My Src\a.dpr)");
                          // The same folder twice also shows that duplicates are kept.
                          c.unitDirectories.Add(R"(C:\My Lib)");
                          c.unitDirectories.Add(R"(C:\My Lib)");
                          return c;
                        },
                        R"( -UC:\My Lib;C:\My Lib;  "C:\My Src\a.dpr")",
                        R"(C:\Program Files\dcc32.exe -UC:\My Lib;C:\My Lib;  "C:\My Src\a.dpr")"}),
    testing::CaseName());

// Win64 is built by dcc64, beside the configured DCC32 unless the
// configuration names one.
TEST(Dcc64Path, BesideDcc32OrConfigured) {
  // The columns are the DCC32 path, the configured path and the expected result. The new name
  // keeps the letter case of the old one, so "DCC32.EXE" gives "DCC64.EXE"; a bare "dcc32" gains
  // ".exe"; a configured path is taken as it stands.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {R"(C:\Bin\DCC32.EXE)", "", R"(C:\Bin\DCC64.EXE)"},
      {R"(C:\Program Files\Delphi\bin\dcc32.exe)", "", R"(C:\Program Files\Delphi\bin\dcc64.exe)"},
      {"/opt/delphi/bin/dcc32.exe", "", "/opt/delphi/bin/dcc64.exe"},
      {"dcc32", "", "dcc64.exe"},
      {R"(C:\Bin\DCC32.EXE)", R"(D:\x\dcc64.exe)", R"(D:\x\dcc64.exe)"},
  };
  for (const auto& [dcc32, configured, dcc64] : cases) EXPECT_EQ(Dcc64Path(dcc32, configured), dcc64) << dcc32;
}

// The four are the two blanks before the source and the two quotes around its empty name.
TEST(CommandLine, FourCharactersWhenNothingIsSet) {
  EXPECT_EQ(ComposeCommandLine(Make(OptionState::AllOff(), "", "")).commandLine.size(), 4u);
}

TEST(CommandLine, BatchFileOfTheDefaultExampleIsFiftyBytes) {
  // The batch file is the command line itself, with no line end.
  EXPECT_EQ(ComposeCommandLine(Make(OptionState::Defaults())).commandLine.size(), 50u);
}

// Separates two views of one result: Switches() includes the folder switches, while
// OptionSwitches() stops after the option switches. Both functions must give the same Switches()
// and Params() for the same input.
TEST(CommandLine, OnlyTheCommandLineSwitchesHoldDirectorySwitches) {
  CompositionInput c = Make(OptionState::Defaults());
  c.includeDirectories.Add("I");
  const CommandLineComposition line = ComposeCommandLine(c);
  EXPECT_EQ(line.Switches(), " -CC -H -W -O3 -II;");
  const Composition all = Compose(c);
  EXPECT_EQ(all.Switches(), line.Switches());
  EXPECT_EQ(all.OptionSwitches(), " -CC -H -W -O3");
  EXPECT_EQ(all.Params(), line.Params()) << "the makefile leaves the parameter string as it is";
}

TEST(CommandLine, TargetTypeChangesNothingInTheCommandLine) {
  CompositionInput c = Make(OptionState::Defaults());
  const std::string before = ComposeCommandLine(c).commandLine;
  for (TargetButton b : {TargetButton::Bpl, TargetButton::Dll, TargetButton::Program}) {
    // Clears the button of the previous round, so that one target at a time is on.
    c.options.targets = {};
    c.options[b] = true;
    EXPECT_EQ(ComposeCommandLine(c).commandLine, before);
  }
}

// When several buttons are checked, the one tested last wins: Unit over Program, Program over Dll,
// and Bpl gives way to the rest. With none checked, the previous type comes back, so the result
// depends on previousTargetType.
TEST(TargetType, ReadOrderAndKeepingThePreviousValue) {
  struct Case {
    std::array<bool, kTargetButtonCount> checked;  // BPL, Unit, Dll, Program
    TargetType before;
    TargetType after;
  };
  const Case cases[] = {
      {{false, false, false, false}, TargetType::None, TargetType::None},
      // none checked keeps the old code
      {{false, false, false, false}, TargetType::Dll, TargetType::Dll},
      {{true, false, false, false}, TargetType::None, TargetType::Bpl},
      {{false, true, false, false}, TargetType::None, TargetType::Unit},
      {{false, false, true, false}, TargetType::None, TargetType::Dll},
      {{false, false, false, true}, TargetType::None, TargetType::Program},
      {{true, true, true, true}, TargetType::None, TargetType::Unit},      // Unit is tested last
      {{true, false, true, true}, TargetType::None, TargetType::Program},  // then Program
      {{true, false, true, false}, TargetType::None, TargetType::Dll},
  };
  // Both entry points must settle on the same type.
  for (const Case& k : cases) {
    CompositionInput c;
    c.options.targets = k.checked;
    c.previousTargetType = k.before;
    EXPECT_EQ(ComposeCommandLine(c).targetType, k.after);
    EXPECT_EQ(Compose(c).targetType, k.after);
  }
}

// A new input has the Unit button on, so tests that want another target must switch it off first.
TEST(TargetType, NewInputStartsAtNoneAndDefaultsReadAsUnit) {
  const CompositionInput c;
  EXPECT_EQ(c.previousTargetType, TargetType::None);
  EXPECT_EQ(ComposeCommandLine(c).targetType, TargetType::Unit);
}

TEST(Switches, EachOptionAloneGivesItsOwnSwitch) {
  // Indexed by the option's position, so this order must match that of the Option enumeration; an
  // option added or moved there needs the same change here.
  const char* expected[kOptionCount] = {" -B",  " -CC", " -CG", " -H", " -W",  " -Q",  " -P",
                                        " -GD", " -J",  " -JP", " -O3", " -O4", " -O5", " -O6"};
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    CompositionInput c;
    // Starting from all off keeps the defaults, such as -H and -W, out of the expected text.
    c.options = OptionState::AllOff();
    c.options.options[i] = true;
    EXPECT_EQ(Compose(c).OptionSwitches(), expected[i]) << "option " << i;
  }
}

// One ";" follows each entry instead of standing between entries. That keeps an empty list ("")
// apart from a list with one empty entry (";"), and two empty entries give ";;".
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
  for (const Case& k : cases) {
    EXPECT_EQ(JoinDirectoryList(k.entries), k.joined);
    // The list joins as it grows; it must end where a join of the whole list does.
    DirectoryList list;
    for (const std::string& e : k.entries) list.Add(e);
    EXPECT_EQ(list.Joined(), k.joined);
    EXPECT_EQ(list.Entries(), k.entries);
    // Assigning over a longer list leaves nothing of it behind.
    DirectoryList edited;
    // Filled beforehand so that a leftover in either the entries or the joined text shows up,
    // above all for the case with no entries.
    edited.Add("old");
    edited.Add("older");
    edited.Assign(k.entries);
    EXPECT_EQ(edited.Joined(), k.joined);
    EXPECT_EQ(edited.Entries(), k.entries);
  }
}

// ---- Makefile ----

std::vector<std::string> FullExampleLines() {
  // The texts add up to 190 bytes, and 14 line ends of two bytes each bring them to 218. The empty
  // string at the end is a line of its own and counts towards both numbers.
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
  CompositionInput c = Make(OptionState::Defaults());
  // Unit is on by default and wins over Program, so leaving it on would make the target Hello.dcu.
  c.options[TargetButton::Unit] = false;
  c.options[TargetButton::Program] = true;
  c.includeDirectories.Add(R"(C:\Inc)");
  c.unitDirectories.Add(R"(C:\Lib)");
  c.unitDirectories.Add(R"(D:\Units)");
  const Composition result = Compose(c);
  const auto& lines = result.makefile;
  EXPECT_EQ(lines, FullExampleLines());
  EXPECT_EQ(MakefileBytes(lines).size(), 218u);
  EXPECT_EQ(result.targetType, TargetType::Program);
}

// Without folders the INC and UNITS lines are left out altogether, not written empty. They hold 13
// and 24 characters plus two line ends, 41 bytes less than the full example: 218 - 41 = 177.
TEST(Makefile, UnitWithoutDirectoriesIs177Bytes) {
  CompositionInput c = Make(OptionState::Defaults(), kCompiler, R"(C:\Src\Tools.pas)");
  const auto lines = Compose(c).makefile;
  // An assertion rather than an expectation, since the index below would run past the end of a
  // shorter makefile.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "TARGET=Tools.dcu");
  EXPECT_EQ(MakefileBytes(lines).size(), 177u);
}

// CC and CFLAGS keep their lines even without a value, while TARGET, INC and UNITS are dropped.
// The recipe still names all the variables, which make expands to nothing when they are undefined.
// The texts take 96 bytes and the 11 line ends 22.
TEST(Makefile, EverythingEmptyIs118Bytes) {
  CompositionInput c = Make(OptionState::AllOff(), "", "");
  const auto lines = Compose(c).makefile;
  const std::vector<std::string> expected = {
      "CC=", "CFLAGS=", "", "all: $(TARGET)", "", "$(TARGET): ",
      "  $(CC) $(CFLAGS) $(INC) $(UNITS) ", "", "clean:", "  del $(TARGET) *.dcu", ""};
  EXPECT_EQ(lines, expected);
  const std::string bytes = MakefileBytes(lines);
  EXPECT_EQ(bytes.size(), 118u);
  // The recipe's 21 characters and two line ends make 25 bytes; the second line end belongs to the
  // empty last line.
  EXPECT_EQ(bytes.substr(bytes.size() - 25), "  del $(TARGET) *.dcu\r\n\r\n");
}

// The extension is replaced from the last dot of the file name: "my.unit.pas" keeps its first dot,
// and the dot in the folder "src.dir" does not count. "name." gives "name.dcu" without doubling
// the dot, and an empty source leaves the bare extension.
TEST(Makefile, TargetNames) {
  struct Case {
    const char* source;
    TargetButton button;
    const char* targetLine;
  };
  const Case cases[] = {
      {R"(C:\SRC\HELLO.DPR)", TargetButton::Program, "TARGET=HELLO.exe"},
      {R"(C:\Src\my.unit.pas)", TargetButton::Unit, "TARGET=my.unit.dcu"},
      {R"(C:\src.dir\prog)", TargetButton::Program, "TARGET=prog.exe"},
      {"name.", TargetButton::Unit, "TARGET=name.dcu"},
      {R"(C:\Src\lib.dpk)", TargetButton::Bpl, "TARGET=lib.bpl"},
      {R"(C:\Src\lib.dpr)", TargetButton::Dll, "TARGET=lib.dll"},
      {"/home/ann/my.src/prog", TargetButton::Program, "TARGET=prog.exe"},
      {"", TargetButton::Unit, "TARGET=.dcu"},
  };
  for (const Case& k : cases) {
    CompositionInput c = Make(OptionState::AllOff(), kCompiler, k.source);
    c.options[k.button] = true;
    const auto lines = Compose(c).makefile;
    ASSERT_GE(lines.size(), 3u);
    // TARGET comes third here because no folder lines stand before it.
    EXPECT_EQ(lines[2], k.targetLine) << k.source;
  }
}

// With no button checked and no previous type, the type stays None and the TARGET line is missing,
// one line fewer than the 12 of a makefile without folders. The rules are written all the same.
TEST(Makefile, NoTargetLineForTypeZeroAndRulesStillNameTarget) {
  CompositionInput c = Make(OptionState::Defaults());
  c.options.targets = {};
  const auto lines = Compose(c).makefile;
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "all: $(TARGET)");
}

// INC comes before UNITS although the unit list was filled first. Within a list the order of
// adding is kept, so "B" stays ahead of "A" and nothing is sorted.
TEST(Makefile, DirectoryLinesFollowListsNotTheOrderOfFilling) {
  CompositionInput c = Make(OptionState::AllOff());
  c.unitDirectories.Add("B");
  c.unitDirectories.Add("A");
  c.includeDirectories.Add("I");
  const auto lines = Compose(c).makefile;
  // With all options off there is no TARGET line, but INC and UNITS would still follow CC and
  // CFLAGS at 2 and 3.
  EXPECT_EQ(lines[2], "INC=-II;");
  EXPECT_EQ(lines[3], "UNITS=-UB;A;");
}

// The command line carries full paths, but the makefile drops the folders from both the compiler
// and the source. Forward slashes must be cut as backslashes are.
TEST(Makefile, ToolAndSourceAppearByFileNameOnly) {
  const CompositionInput c =
      Make(OptionState::AllOff(), "/opt/delphi/bin/dcc32", "/home/ann/src/Hello.dpr");
  const auto lines = Compose(c).makefile;
  EXPECT_EQ(lines[0], "CC=dcc32");
  // Index 5 holds the rule because TARGET, INC and UNITS are all absent: CC, CFLAGS, a blank line,
  // "all" and another blank line come first.
  EXPECT_EQ(lines[5], "$(TARGET): Hello.dpr");
  EXPECT_EQ(lines[6], "  $(CC) $(CFLAGS) $(INC) $(UNITS) Hello.dpr");
}

}  // namespace
}  // namespace velmoran::compose
