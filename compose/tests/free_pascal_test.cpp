// The Free Pascal dialect: the switch mapping per target, the argument list
// and its shell quoting, the makefile and the other texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "testing/case_name.h"

namespace velmoran::compose {
namespace {

using Args = std::vector<std::string>;

// The first field is the operating system, the second the processor. The tests vary them apart
// because the switches depend on both: -WC and -WG need a Windows system, the -Cp switches need
// i386.
const TargetPlatform kLinux64{"linux", "x86_64"};
const TargetPlatform kWin64{"win64", "x86_64"};
const TargetPlatform kLinux32{"linux", "i386"};
const TargetPlatform kWin32{"win32", "i386"};

// Baseline input for the tests below: no folders, no project settings and default limits, so
// whatever else shows up in a result comes from what the test adds.
CompositionInput Fpc(const OptionState& options, const TargetPlatform& target = kLinux64) {
  CompositionInput in;
  in.dialect = Dialect::FreePascal;
  in.target = target;
  in.options = options;
  in.compilerPath = "/usr/bin/fpc";
  in.sourcePath = "/src/Hello.dpr";
  return in;
}

// Starts from AllOff rather than the defaults, so a listed option is the sole difference. AllOff
// still composes switches such as "-B-", since several options are switched off explicitly.
OptionState With(std::initializer_list<Option> on) {
  OptionState s = OptionState::AllOff();
  for (Option o : on) s[o] = true;
  return s;
}

// Each option on and off on its own, per target; "" when it adds nothing.
struct SwitchCase {
  const char* name;
  TargetPlatform target;
  Option option;
  // The exact argument expected when the option is ticked. An empty string also asserts that
  // OptionApplicable denies the option on this target.
  const char* on;
  // The exact argument expected while the option is unticked; empty when unticking it is silent.
  const char* off;
};

class FpcSwitch : public ::testing::TestWithParam<SwitchCase> {};

// The arguments between the compiler and the source.
Args SwitchesFor(const TargetPlatform& target, const OptionState& options) {
  // Binding a reference to a member of the returned temporary keeps the whole composition alive
  // until the function returns, so the iterators below stay valid.
  const Args& all = ComposeCommandLine(Fpc(options, target)).arguments;
  // Needs at least two arguments. That holds even for empty paths, which stay in the list as empty
  // words.
  return Args(all.begin() + 1, all.end() - 1);
}

// Predicts the list for one ticked option from the all-off list: take out its off switch, put in
// its on switch. For BuildAll, "-B- -vh- -vw- -vi -Xm-" must become the same list with "-B" in
// place of "-B-".
TEST_P(FpcSwitch, MapsOnAndOff) {
  const SwitchCase& c = GetParam();
  const Args allOff = SwitchesFor(c.target, OptionState::AllOff());
  const Args on = SwitchesFor(c.target, With({c.option}));
  Args expectedOn;
  for (const std::string& a : allOff) {
    // An empty off string matches nothing here, so the all-off list is kept whole.
    if (a != c.off) expectedOn.push_back(a);
  }
  // Appended at the end, while the composer puts the switch at its own fixed place. Both lists are
  // therefore sorted before they are compared.
  if (*c.on != '\0') expectedOn.push_back(c.on);  // order checked separately
  Args sortedOn = on;
  std::sort(sortedOn.begin(), sortedOn.end());
  std::sort(expectedOn.begin(), expectedOn.end());
  EXPECT_EQ(sortedOn, expectedOn);
  // Without this check a row naming an off switch that is not composed would pass unnoticed, since
  // removing it from the list changes nothing.
  const bool offPresent = std::find(allOff.begin(), allOff.end(), std::string(c.off)) != allOff.end();
  EXPECT_EQ(offPresent, *c.off != '\0');
  EXPECT_EQ(OptionApplicable(Dialect::FreePascal, c.target, c.option), *c.on != '\0');
}

// Quiet runs the other way round from its neighbours: ticking it gives "-vi-" and leaving it
// unticked gives "-vi". Rows with two empty strings pin options that must leave the line untouched
// on that target.
INSTANTIATE_TEST_SUITE_P(
    Table, FpcSwitch,
    ::testing::Values(
        SwitchCase{"BuildAll", kLinux64, Option::BuildAll, "-B", "-B-"},
        SwitchCase{"ConsoleLinux", kLinux64, Option::Console, "", ""},
        SwitchCase{"GuiLinux", kLinux64, Option::Gui, "", ""},
        SwitchCase{"ConsoleWin64", kWin64, Option::Console, "-WC", ""},
        SwitchCase{"GuiWin32", kWin32, Option::Gui, "-WG", ""},
        SwitchCase{"Hints", kLinux64, Option::Hints, "-vh", "-vh-"},
        SwitchCase{"Warnings", kLinux64, Option::Warnings, "-vw", "-vw-"},
        SwitchCase{"Quiet", kLinux64, Option::Quiet, "-vi-", "-vi"},
        SwitchCase{"DosFileNames", kWin32, Option::DosFileNames, "", ""},
        SwitchCase{"MapFile", kLinux64, Option::DetailedMapFile, "-Xm", "-Xm-"},
        SwitchCase{"ObjectFile", kWin32, Option::ObjectFile, "", ""},
        SwitchCase{"CppObjectFile", kWin32, Option::CppObjectFile, "", ""},
        SwitchCase{"I386OnX86_64", kLinux64, Option::I386, "", ""},
        SwitchCase{"PentiumProOnWin64", kWin64, Option::PentiumPro, "", ""},
        SwitchCase{"I386", kLinux32, Option::I386, "-Cp80386", ""},
        SwitchCase{"I486", kLinux32, Option::I486, "-Cp80486", ""},
        SwitchCase{"Pentium", kWin32, Option::Pentium, "-CpPENTIUM", ""},
        SwitchCase{"PentiumPro", kLinux32, Option::PentiumPro, "-CpPENTIUM2", ""}),
    testing::CaseName());

TEST(FpcCommandLine, DefaultsOnLinuxWithDirectoriesAndBlanks) {
  CompositionInput in = Fpc(OptionState::Defaults());
  in.compilerPath = "/opt/fpc 3/bin/fpc";
  in.sourcePath = "/home/me/my src/Hello.dpr";
  in.unitDirectories.Add("/home/me/lib");
  in.unitDirectories.Add("/home/me/shared units");
  in.includeDirectories.Add("/home/me/inc");
  const Composition c = Compose(in);
  // The argument list holds raw words, with each folder glued to its switch and blanks left as
  // they are. Include folders come before unit folders.
  EXPECT_EQ(c.arguments, (Args{"/opt/fpc 3/bin/fpc", "-B-", "-vh", "-vw", "-vi", "-Xm-",
                               "-Fi/home/me/inc", "-Fu/home/me/lib", "-Fu/home/me/shared units",
                               "/home/me/my src/Hello.dpr"}));
  // The same words for a shell: a word with a blank is quoted as a whole, switch included, and the
  // others stay bare.
  EXPECT_EQ(c.commandLine,
            "'/opt/fpc 3/bin/fpc' -B- -vh -vw -vi -Xm- -Fi/home/me/inc -Fu/home/me/lib "
            "'-Fu/home/me/shared units' '/home/me/my src/Hello.dpr'");
  // The three texts nest: OptionSwitches stops before the folders, Switches adds them, and Params
  // adds the source. Each starts with a blank, so it can be put straight after a program name.
  EXPECT_EQ(c.OptionSwitches(), " -B- -vh -vw -vi -Xm-");
  EXPECT_EQ(c.Switches(), " -B- -vh -vw -vi -Xm- -Fi/home/me/inc -Fu/home/me/lib "
                          "'-Fu/home/me/shared units'");
  EXPECT_EQ(c.Params().substr(c.Switches().size()), " '/home/me/my src/Hello.dpr'");
  EXPECT_EQ(c.targetType, TargetType::Unit);
}

TEST(FpcCommandLine, EverythingOnWin32KeepsSwitchOrderAndDropsWhatHasNoMeaning) {
  OptionState s = OptionState::AllOff();
  for (std::size_t i = 0; i < kOptionCount; ++i) s.options[i] = true;
  // Console would contradict Gui, and the lower processors would contradict PentiumPro, so one of
  // each group stays ticked. DosFileNames, ObjectFile and CppObjectFile also stay ticked and must
  // add nothing.
  s[Option::Console] = s[Option::I386] = s[Option::I486] = s[Option::Pentium] = false;
  const CommandLineComposition c = ComposeCommandLine(Fpc(s, kWin32));
  EXPECT_EQ(c.commandLine, "/usr/bin/fpc -B -WG -vh -vw -vi- -Xm -CpPENTIUM2 /src/Hello.dpr");
}

TEST(FpcCommandLine, EmptyPathsAreQuotedEmptyWords) {
  CompositionInput in = Fpc(OptionState::AllOff());
  in.compilerPath.clear();
  in.sourcePath.clear();
  const CommandLineComposition c = ComposeCommandLine(in);
  EXPECT_EQ(c.arguments, (Args{"", "-B-", "-vh-", "-vw-", "-vi", "-Xm-", ""}));
  // Left unquoted, an empty compiler path would vanish in the shell and "-B-" would be taken for
  // the program to run.
  EXPECT_EQ(c.commandLine, "'' -B- -vh- -vw- -vi -Xm- ''");
}

TEST(FpcMakefile, FullExampleAndBytes) {
  CompositionInput in = Fpc(OptionState::Defaults());
  in.options[TargetButton::Unit] = false;
  in.options[TargetButton::Program] = true;
  in.includeDirectories.Add("/home/me/inc");
  in.unitDirectories.Add("/home/me/lib");
  in.unitDirectories.Add("/home/me/$rare dir");
  in.sourcePath = "/home/me/my src/Hello World.dpr";
  const Composition c = Compose(in);
  // Two kinds of escaping meet here. Names in TARGET and SOURCE get backslashes, because make
  // splits targets and prerequisites at blanks, while words that reach the shell get shell quotes.
  // A "$" is doubled in both, as make expands first. The clean loop strips each source's extension
  // and removes the .ppu, .o and .rsj beside it; a pattern that matches nothing stays as it is
  // written, and the -e test skips it.
  const std::vector<std::string> expected = {
      "CC=/usr/bin/fpc",
      "CFLAGS= -B- -vh -vw -vi -Xm-",
      "INC=-Fi/home/me/inc",
      "UNITS=-Fu/home/me/lib '-Fu/home/me/$$rare dir'",
      R"(TARGET=Hello\ World)",
      "",
      ".PHONY: all clean $(TARGET)",
      "all: $(TARGET)",
      "",
      R"(SOURCE=Hello\ World.dpr)",
      "$(TARGET): $(SOURCE)",
      "\t$(CC) $(CFLAGS) $(INC) $(UNITS) 'Hello World.dpr'",
      "",
      "clean:",
      "\trm -f -- 'Hello World' 'Hello World.o'",
      "\tfor f in ./*.pas ./*.pp ./*.p /home/me/lib/*.pas /home/me/lib/*.pp /home/me/lib/*.p "
      "'/home/me/$$rare dir'/*.pas '/home/me/$$rare dir'/*.pp '/home/me/$$rare dir'/*.p; "
      "do [ -e \"$$f\" ] || continue; b=\"$${f%.*}\"; rm -f -- \"$$b.ppu\" \"$$b.o\" \"$$b.rsj\"; done",
      "",
  };
  EXPECT_EQ(c.makefile, expected);
  std::string bytes;
  for (const auto& line : expected) bytes += line + "\n";
  // Each line gets its own line end, so the empty last entry becomes a blank line at the end of
  // the file. For Dcc32 the ends are CR LF.
  EXPECT_EQ(MakefileBytes(Dialect::FreePascal, c.makefile), bytes);
  EXPECT_EQ(MakefileBytes(Dialect::Dcc32, {"a", ""}), "a\r\n\r\n");
}

TEST(FpcMakefile, NoDirectoriesNoTargetLeavesThoseLinesOut) {
  CompositionInput in = Fpc(OptionState::AllOff());
  in.options[TargetButton::Bpl] = true;  // fpc builds no packages
  const Composition c = Compose(in);
  EXPECT_EQ(c.makefile.at(0), "CC=/usr/bin/fpc");
  EXPECT_EQ(c.makefile.at(1), "CFLAGS= -B- -vh- -vw- -vi -Xm-");
  EXPECT_EQ(c.makefile.at(2), "");
  // The full example above has 17 entries; without INC, UNITS and TARGET 14 remain.
  EXPECT_EQ(c.makefile.size(), 14U);
}

// A Windows compiler: make and the script start it through Wine, with the
// arguments as the window hands them over (here every "/" marked, as the
// window's drive mapping would change it); the clean rule stays Linux's.
TEST(FpcMakefile, WindowsCompilerStartsThroughWineInTheMakefileAndTheScript) {
  CompositionInput in = Fpc(OptionState::Defaults(), kWin64);
  in.compilerPath = "/opt/fpc/ppcx64.exe";
  in.options[TargetButton::Unit] = false;
  in.options[TargetButton::Program] = true;
  in.includeDirectories.Add("inc");
  in.unitDirectories.Add("/home/me/my lib");
  in.settings.outputDirectory = "/home/me/out";
  in.sourcePath = "/home/me/src/Hello.dpr";
  // The function is applied to the compiler's arguments one by one. The compiler's own path in CC
  // and the names used by make and rm keep their slashes.
  in.throughWine = CompositionInput::ThroughWine{"/usr/bin/wine", [](const std::string& word) {
                                                   std::string out = word;
                                                   for (char& c : out) c = c == '/' ? '\\' : c;
                                                   return out;
                                                 }};
  const Composition c = Compose(in);
  // What the window shows and runs is the compiler's own line.
  EXPECT_EQ(c.arguments.front(), "/opt/fpc/ppcx64.exe");
  EXPECT_EQ(c.makefile.at(0), "CC=/usr/bin/wine /opt/fpc/ppcx64.exe");
  EXPECT_EQ(c.makefile.at(1).substr(0, 7), "CFLAGS=");
  EXPECT_NE(c.makefile.at(1).find(R"(-FE\home\me\out)"), std::string::npos) << c.makefile.at(1);
  EXPECT_EQ(c.makefile.at(2), "INC=-Fiinc");
  // The mapped word is quoted as a whole; unquoted, the shell would split it at the blank and
  // swallow the backslashes.
  EXPECT_EQ(c.makefile.at(3), R"(UNITS='-Fu\home\me\my lib')");
  // An absolute output folder moves the target out of the source's folder. The path is a Linux one
  // because make itself looks at it.
  EXPECT_EQ(c.makefile.at(4), "TARGET=/home/me/out/Hello.exe");
  EXPECT_EQ(c.makefile.at(11), "\t$(CC) $(CFLAGS) $(INC) $(UNITS) Hello.dpr");
  EXPECT_EQ(c.makefile.at(14).substr(0, 33), "\trm -f -- /home/me/out/Hello.exe ");

  // The line handed in starts with the compiler, yet the script starts it through Wine and with
  // mapped words: that comes from the input, so the two arguments must belong together.
  const std::string script = BatchFileBytes(in, c.commandLine);
  // "#!/bin/sh" and its line break fill the first 10 characters, so the search from 10 finds the
  // end of the second line.
  EXPECT_EQ(script.substr(0, script.find('\n', 10) + 1), "#!/bin/sh\ncd -- /home/me/src || exit\n");
  EXPECT_TRUE(script.find("\n/usr/bin/wine /opt/fpc/ppcx64.exe ") != std::string::npos) << script;
  EXPECT_TRUE(script.ends_with(R"( -Fiinc '-Fu\home\me\my lib' '\home\me\src\Hello.dpr')" "\n")) << script;
}

TEST(TargetFileName, PerDialectTargetAndType) {
  struct Case {
    Dialect dialect;
    TargetPlatform target;
    TargetType type;
    const char* result;
  };
  // An empty result means that no file is produced. For Dcc32 the platform does not matter: even
  // with the Linux target the names are the Windows ones. For Free Pascal the system decides both
  // the prefix and the extension of a library.
  const Case cases[] = {
      {Dialect::FreePascal, kLinux64, TargetType::Program, "Hello"},
      {Dialect::FreePascal, kWin64, TargetType::Program, "Hello.exe"},
      {Dialect::FreePascal, kLinux64, TargetType::Unit, "Hello.ppu"},
      {Dialect::FreePascal, kWin32, TargetType::Unit, "Hello.ppu"},
      {Dialect::FreePascal, kLinux64, TargetType::Dll, "libHello.so"},
      {Dialect::FreePascal, {"darwin", "x86_64"}, TargetType::Dll, "libHello.dylib"},
      {Dialect::FreePascal, kWin32, TargetType::Dll, "Hello.dll"},
      {Dialect::FreePascal, kLinux64, TargetType::Bpl, ""},
      {Dialect::FreePascal, kLinux64, TargetType::None, ""},
      {Dialect::Dcc32, kLinux64, TargetType::Program, "Hello.exe"},
      {Dialect::Dcc32, kLinux64, TargetType::Bpl, "Hello.bpl"},
      {Dialect::Dcc32, kLinux64, TargetType::None, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TargetFileName(c.dialect, c.target, c.type, "Hello.dpr"), c.result)
        << c.target.os << " " << static_cast<int>(c.type);
  }
}

TEST(RunTargetPath, PerDialect) {
  // The dot in "my.src" belongs to the folder. Cutting the extension at the last dot of the whole
  // path would give "/home/ann/my" here.
  EXPECT_EQ(RunTargetPath(Dialect::Dcc32, kLinux64, "/home/ann/my.src/prog"), "/home/ann/my.src/prog.EXE");
  EXPECT_EQ(RunTargetPath(Dialect::FreePascal, kLinux64, "/home/ann/my.src/Hello.dpr"), "/home/ann/my.src/Hello");
  EXPECT_EQ(RunTargetPath(Dialect::FreePascal, kLinux64, "/home/ann/my.src/prog"), "/home/ann/my.src/prog");
  EXPECT_EQ(RunTargetPath(Dialect::FreePascal, kWin64, "/src/Hello.dpr"), "/src/Hello.exe");
}

TEST(BatchFileBytes, ShellScriptForFreePascalCommandLineAloneForDcc32) {
  // The overload that takes a dialect knows no source, so it writes no cd line.
  EXPECT_EQ(BatchFileBytes(Dialect::FreePascal, "fpc x.dpr"), "#!/bin/sh\nfpc x.dpr\n");
  // The compiler runs in the source's folder; so does the script.
  CompositionInput in = Fpc(OptionState::Defaults());
  in.sourcePath = "/home/me/it's here/x.dpr";
  // A quote inside a quoted word is written by closing the word, adding an escaped quote and
  // opening it again. The "|| exit" keeps the compile from running in the caller's folder when the
  // cd fails.
  EXPECT_EQ(BatchFileBytes(in, "fpc x.dpr"), "#!/bin/sh\ncd -- '/home/me/it'\\''s here' || exit\nfpc x.dpr\n");
  // For a file directly under the root, the folder must come out as "/" and not as an empty word.
  in.sourcePath = "/x.dpr";
  EXPECT_EQ(BatchFileBytes(in, "fpc /x.dpr"), "#!/bin/sh\ncd -- / || exit\nfpc /x.dpr\n");
  EXPECT_EQ(BatchFileBytes(Dialect::Dcc32, R"(DCC32.EXE  "x.dpr")"), R"(DCC32.EXE  "x.dpr")");
}

TEST(Applicability, Dcc32HasEverythingFreePascalNoPackages) {
  // The loop casts plain indexes to the enumeration, so it covers a new option as long as the
  // values run without gaps from 0 to kOptionCount - 1.
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    EXPECT_TRUE(OptionApplicable(Dialect::Dcc32, kLinux64, static_cast<Option>(i))) << i;
  }
  for (std::size_t i = 0; i < kTargetButtonCount; ++i) {
    const auto button = static_cast<TargetButton>(i);
    EXPECT_TRUE(TargetButtonApplicable(Dialect::Dcc32, button)) << i;
    EXPECT_EQ(TargetButtonApplicable(Dialect::FreePascal, button), button != TargetButton::Bpl) << i;
  }
}

}  // namespace
}  // namespace velmoran::compose

namespace velmoran::compose {
namespace {

// Without folders the INC and UNITS lines are missing, which fixes the indexes used below: 1 is
// CFLAGS, 2 TARGET, 7 SOURCE, 8 the rule, 12 clean's rm line and 13 its loop.
Composition ProgramMakefile(const std::string& sourcePath, const ProjectSettings& settings = {}) {
  CompositionInput in = Fpc(OptionState::AllOff());
  in.options[TargetButton::Program] = true;
  in.sourcePath = sourcePath;
  in.settings = settings;
  return Compose(in);
}

TEST(FpcMakefile, NamesAreEscapedForMakeAndQuotedForTheShell) {
  struct Case {
    const char* source;
    const char* targetLine;
    const char* sourceLine;
    const char* removeLine;
  };
  // Make's own lines need a backslash before blanks, ";", "#" and wildcard characters, but none
  // before a quote. In the rm line the shell's quotes do that work, and just the "$" is still
  // doubled for make.
  const Case cases[] = {
      {"/s/x;touch${IFS}PWNED;.dpr", R"(TARGET=x\;touch$${IFS}PWNED\;)", R"(SOURCE=x\;touch$${IFS}PWNED\;.dpr)",
       "\trm -f -- 'x;touch$${IFS}PWNED;' 'x;touch$${IFS}PWNED;.o'"},
      {"/s/*.dpr", R"(TARGET=\*)", R"(SOURCE=\*.dpr)", "\trm -f -- '*' '*.o'"},
      {"/s/a#b [c]?.pas", R"(TARGET=a\#b\ \[c\]\?)", R"(SOURCE=a\#b\ \[c\]\?.pas)",
       "\trm -f -- 'a#b [c]?' 'a#b [c]?.o'"},
      {"/s/it's $.dpr", R"(TARGET=it's\ $$)", R"(SOURCE=it's\ $$.dpr)", R"(	rm -f -- 'it'\''s $$' 'it'\''s $$.o')"},
  };
  for (const Case& c : cases) {
    const Composition m = ProgramMakefile(c.source);
    EXPECT_EQ(m.makefile.at(2), c.targetLine) << c.source;
    EXPECT_EQ(m.makefile.at(7), c.sourceLine) << c.source;
    EXPECT_EQ(m.makefile.at(8), "$(TARGET): $(SOURCE)") << c.source;
    EXPECT_EQ(m.makefile.at(12), c.removeLine) << c.source;
    EXPECT_TRUE(m.makefileError.empty()) << c.source;
  }
}

TEST(FpcMakefile, RefusesNamesMakeCannotExpress) {
  EXPECT_NE(ProgramMakefile("/s/a\nb.dpr").makefileError.find("line break"), std::string::npos);
  // To make, "%" in a target marks a pattern rule, and "=" after a target's colon reads as a
  // variable assignment. Neither can be escaped away, so the name is refused through
  // makefileError.
  EXPECT_NE(ProgramMakefile("/s/100%.dpr").makefileError.find("%"), std::string::npos);
  EXPECT_NE(ProgramMakefile("/s/a=b.dpr").makefileError.find("="), std::string::npos);
  ProjectSettings settings;
  // The quotes keep the line break inside one flag, so it survives the splitting into words and
  // would break the CFLAGS line in two.
  settings.additionalFlags = "'-dA\nB'";
  EXPECT_NE(ProgramMakefile("/s/a.dpr", settings).makefileError.find("line break"), std::string::npos);
  EXPECT_TRUE(ProgramMakefile("/s/a.dpr").makefileError.empty());
  // "#" in a variable's value would open a comment.
  settings.additionalFlags = "-dA#B";
  // The flag comes back quoted for the shell, with a backslash before "#" for make.
  EXPECT_EQ(ProgramMakefile("/s/a.dpr", settings).makefile.at(1), R"(CFLAGS= -B- -vh- -vw- -vi -Xm- '-dA\#B')");
}

TEST(FpcMakefile, OutputFoldersDecideTheTargetAndWhatCleanRemoves) {
  ProjectSettings settings;
  settings.outputDirectory = "bin";
  Composition m = ProgramMakefile("/s/Hello.dpr", settings);
  EXPECT_EQ(m.makefile.at(2), "TARGET=bin/Hello");
  EXPECT_EQ(m.makefile.at(12), "\trm -f -- bin/Hello bin/Hello.o");
  // With an output folder, the compiled files no longer lie beside their sources, so the loop
  // drops the source's folder as well. "./Greet.pas" becomes "Greet.pas", then "bin/Greet", and
  // bin/Greet.ppu, bin/Greet.o and bin/Greet.rsj are removed.
  EXPECT_EQ(m.makefile.at(13), "\tfor f in ./*.pas ./*.pp ./*.p; do [ -e \"$$f\" ] || continue; "
                               "b=\"$${f##*/}\"; b=bin/\"$${b%.*}\"; "
                               "rm -f -- \"$$b.ppu\" \"$$b.o\" \"$$b.rsj\"; done");
  // Until now units followed the output folder. With a folder of their own, the object files move
  // there while the program stays in bin.
  settings.unitOutputDirectory = "my units";
  m = ProgramMakefile("/s/Hello.dpr", settings);
  EXPECT_EQ(m.makefile.at(2), "TARGET=bin/Hello");
  EXPECT_EQ(m.makefile.at(12), "\trm -f -- bin/Hello 'my units/Hello.o'");
  EXPECT_NE(m.makefile.at(13).find("b='my units/'\"$${b%.*}\""), std::string::npos) << m.makefile.at(13);
  // A unit's target is its compiled unit, in the unit output folder.
  CompositionInput in = Fpc(OptionState::Defaults());
  in.settings = settings;
  EXPECT_EQ(Compose(in).makefile.at(2), R"(TARGET=my\ units/Hello.ppu)");
}

TEST(FpcCommandLine, EmptyFolderEntriesAddNothing) {
  CompositionInput in = Fpc(OptionState::AllOff());
  in.options[TargetButton::Unit] = true;
  in.includeDirectories.Add("");
  in.unitDirectories.Add("");
  in.unitDirectories.Add("lib");
  // The empty entries are dropped rather than composed as a bare "-Fi" or "-Fu".
  EXPECT_EQ(ComposeCommandLine(in).commandLine, "/usr/bin/fpc -B- -vh- -vw- -vi -Xm- -Fulib /src/Hello.dpr");
  const Composition c = Compose(in);
  // UNITS directly after CFLAGS shows that a list holding nothing but an empty entry leaves out
  // its INC line too.
  EXPECT_EQ(c.makefile.at(2), "UNITS=-Fulib");
  EXPECT_EQ(c.makefile.at(3), "TARGET=Hello.ppu");
}

}  // namespace
}  // namespace velmoran::compose

namespace velmoran::compose {
namespace {

// Limits small enough that a few folders pass them.
CompositionInput WithFolders(std::size_t totalBytes, bool windows = false) {
  // The argument sizes these tests rely on count each word, its closing NUL and 8 bytes per
  // pointer, with one more for the null at the end. Without folders that is 44 + 7 + 64 = 115
  // bytes. The five folders add 91, making 206; a response file argument in their place adds 34,
  // making 149.
  CompositionInput in = Fpc(OptionState::AllOff());
  in.limits.totalBytes = totalBytes;
  in.limits.windows = windows;
  in.includeDirectories.Assign({"/i/one", "/i/two"});
  in.unitDirectories.Assign({"/u/one", "u two", "/u/three"});
  return in;
}

TEST(FpcResponseFile, FoldersPastTheLimitsGoToAFileFpcReadsInTheirOrder) {
  const CommandLineComposition fits = ComposeCommandLine(WithFolders(4096));
  EXPECT_FALSE(fits.responseFile);
  // Comparing addresses shows that without a response file LaunchArguments returns the list
  // itself, not a second one.
  EXPECT_EQ(&fits.LaunchArguments(), &fits.arguments);

  // 180 lies between the 149 bytes of the short form and the 206 of the full one, so the folders
  // have to move and the result then fits.
  const CommandLineComposition c = ComposeCommandLine(WithFolders(180));
  ASSERT_TRUE(c.responseFile);
  EXPECT_TRUE(c.lineError.empty()) << c.lineError;
  EXPECT_EQ(c.responseFile->name, ".Hello.dpr.velmoran-args");
  // fpc puts each line of the file first in its search list: last to first.
  EXPECT_EQ(c.responseFile->text, "-Fi/i/two\n-Fi/i/one\n-Fu/u/three\n-Fuu two\n-Fu/u/one\n");
  const Args& launch = c.LaunchArguments();
  ASSERT_GE(launch.size(), 3u);
  EXPECT_EQ(launch[launch.size() - 2], "@.Hello.dpr.velmoran-args");
  EXPECT_EQ(launch.back(), "/src/Hello.dpr");
  // The first six are the compiler and its five option switches. The arguments member still lists
  // the folders themselves; LaunchArguments is what has to be started.
  EXPECT_EQ(Args(launch.begin(), launch.end() - 2), Args(c.arguments.begin(), c.arguments.begin() + 6));
  // Shown as it runs; the makefile's CFLAGS keep the option switches alone.
  EXPECT_TRUE(c.commandLine.ends_with(" @.Hello.dpr.velmoran-args /src/Hello.dpr")) << c.commandLine;
  EXPECT_TRUE(c.Switches().ends_with(" @.Hello.dpr.velmoran-args")) << c.Switches();
  EXPECT_EQ(c.OptionSwitches(), fits.OptionSwitches());

  // A Windows fpc reads the file with CR LF lines.
  const CommandLineComposition w = ComposeCommandLine(WithFolders(0, true));
  EXPECT_FALSE(w.responseFile);
  CompositionInput many = WithFolders(0, true);
  // Each folder takes 35 characters with its switch and a blank, so 3000 of them need about
  // 105,000, far past the 32,766 Windows allows.
  many.unitDirectories.Assign(std::vector<std::string>(3000, "/very/long/folder/of/units/name"));
  const CommandLineComposition windows = ComposeCommandLine(many);
  ASSERT_TRUE(windows.responseFile);
  EXPECT_TRUE(windows.responseFile->text.starts_with("-Fi/i/two\r\n-Fi/i/one\r\n-Fu/very/long/folder/of/units/name\r\n"));
}

TEST(FpcResponseFile, WhatCannotFitIsRefusedWithTheLengthAndTheLimit) {
  struct Case {
    const char* name;
    CompositionInput input;
    std::string error;
  };
  // Under 120 bytes neither form fits, and the message gives the length of the short one, 149,
  // since that was the last resort.
  CompositionInput tiny = WithFolders(120);
  CompositionInput blankEnd = WithFolders(180);
  // The closing blank rules out a response file, so the message reports the full line: 206 + 31 =
  // 237 bytes. The double blank in the expected text is the folder's own followed by the
  // sentence's.
  blankEnd.unitDirectories.Add("/u/ends in a blank ");
  // The total of 1 MiB is not reached. What refuses this input is Linux's separate limit for a
  // single argument, 128 KiB including the closing NUL.
  CompositionInput longWord = WithFolders(1 << 20);
  longWord.settings.additionalFlags = "-d" + std::string(200000, 'X');
  // 115 bytes against 100. With no folders to move, the message must not speak of a response file.
  CompositionInput noFolders = WithFolders(100);
  noFolders.includeDirectories = {};
  noFolders.unitDirectories = {};
  const Case cases[] = {
      {"even the short form is too long", tiny,
       "The command line takes 149 bytes; Linux starts a program with at most 120 beside this environment, even "
       "with the folders in a response file"},
      {"a folder a response file cannot hold", blankEnd,
       "The command line takes 237 bytes; Linux starts a program with at most 180 beside this environment, and the "
       "folder /u/ends in a blank  cannot go into a response file: it holds a line break or ends in a blank or a "
       "comma"},
      {"one argument too long", longWord,
       "An argument of the command line is 200002 bytes long; Linux starts a program with at most 131071 in one, "
       "even with the folders in a response file"},
      {"no folders to move", noFolders,
       "The command line takes 115 bytes; Linux starts a program with at most 100 beside this environment"},
  };
  for (const Case& k : cases) {
    const Composition c = Compose(k.input);
    EXPECT_EQ(c.lineError, k.error) << k.name;
    EXPECT_FALSE(c.responseFile) << k.name;
    // A line that cannot be started directly is refused for the makefile as well, under the
    // makefile's own opening words.
    EXPECT_TRUE(c.makefileError.starts_with("A makefile cannot start fpc with these folders: ")) << k.name;
  }
}

TEST(Dcc32CommandLine, PastWindowsLimitIsRefusedWithTheLengthAndTheLimit) {
  CompositionInput in;
  in.compilerPath = "C:\\Bin\\DCC32.EXE";
  in.sourcePath = "C:\\Src\\Hello.dpr";
  // The 31,000 characters of folder names still fit. The 800 added below take the line past the
  // limit, so the two calls stand on either side of it.
  in.unitDirectories.Assign(std::vector<std::string>(1000, std::string(31, 'u')));
  const CommandLineComposition fits = ComposeCommandLine(in);
  EXPECT_TRUE(fits.lineError.empty()) << fits.commandLine.size();
  in.unitDirectories.Add(std::string(800, 'w'));
  const CommandLineComposition c = ComposeCommandLine(in);
  // The reported length is the composed line's size plus 2, so a line slightly shorter than 32,766
  // can already be refused.
  EXPECT_EQ(c.lineError, "The command line is " + std::to_string(c.commandLine.size() + 2) +
                             " characters long; Windows starts a program with at most 32766");
  // Folders are present here too, but for Dcc32 they are not moved to a response file.
  EXPECT_FALSE(c.responseFile);
}

}  // namespace
}  // namespace velmoran::compose
