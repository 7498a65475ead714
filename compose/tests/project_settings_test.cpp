// The build settings: their switches in both dialects, Additional Flags,
// the shell splitting of fpc's flags, the key table, and the makefile's
// care with names make and the shell would misread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "compose/project_settings.h"
#include "testing/case_name.h"

namespace velmoran::compose {
namespace {

using Args = std::vector<std::string>;

// Dialect and options keep their defaults, which compose as DCC32 with -CC -H -W -O3; the expected
// strings below rest on that.
CompositionInput Dcc32Input() {
  CompositionInput in;
  in.compilerPath = R"(C:\Bin\DCC32.EXE)";
  in.sourcePath = R"(C:\Src\Hello.dpr)";
  return in;
}

// All options are off, yet fpc's line is not bare: it spells them out as -B- -vh- -vw- -vi -Xm-,
// and the expected lists below repeat these words.
CompositionInput FpcInput() {
  CompositionInput in;
  in.dialect = Dialect::FreePascal;
  in.options = OptionState::AllOff();
  in.compilerPath = "/usr/bin/fpc";
  in.sourcePath = "/src/Hello.dpr";
  return in;
}

// One setting changed from its default, and what each dialect then adds.
struct SettingCase {
  const char* name;
  ProjectSettings settings;
  const char* dcc32;  // after " -CC -H -W -O3", before the directories
  Args fpc;           // after the option switches, before the directories
};

// Lets a table row build its settings in place. The parameter is a plain function pointer, so the
// lambdas passed in cannot capture anything.
ProjectSettings With(void (*change)(ProjectSettings&)) {
  ProjectSettings s;
  change(s);
  return s;
}

class SettingSwitches : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SettingSwitches, AddTheirSwitchesAfterTheOptionsInBothDialects) {
  const SettingCase& c = GetParam();
  CompositionInput dcc = Dcc32Input();
  dcc.settings = c.settings;
  // The include folder marks the place where the settings must end: their switches have to come
  // before -I.
  dcc.includeDirectories.Add(R"(C:\Inc)");
  const Composition d = Compose(dcc);
  EXPECT_EQ(d.commandLine, std::string(R"(C:\Bin\DCC32.EXE -CC -H -W -O3)") + c.dcc32 +
                               R"( -IC:\Inc;  "C:\Src\Hello.dpr")");
  // The makefile's CFLAGS carries them too.
  EXPECT_EQ(d.makefile.at(1), std::string("CFLAGS= -CC -H -W -O3") + c.dcc32);

  CompositionInput fpc = FpcInput();
  fpc.settings = c.settings;
  fpc.unitDirectories.Add("lib");
  const Composition f = Compose(fpc);
  // The syntax mode comes first, the other settings after the options.
  const bool mode = c.settings.syntaxMode != SyntaxMode::Default;
  Args expected{"/usr/bin/fpc"};
  // A row with a syntax mode must list its -M word first in fpc, because front() is taken as the
  // mode and the remaining words are placed after the option switches. For ModeDelphi nothing
  // remains.
  if (mode) expected.push_back(c.fpc.front());
  expected.insert(expected.end(), {"-B-", "-vh-", "-vw-", "-vi", "-Xm-"});
  expected.insert(expected.end(), c.fpc.begin() + (mode ? 1 : 0), c.fpc.end());
  expected.insert(expected.end(), {"-Fulib", "/src/Hello.dpr"});
  EXPECT_EQ(f.arguments, expected);
  EXPECT_TRUE(f.settingsError.empty());
  std::string cflags = "CFLAGS=";
  // Leaves out the program at index 0 and the last two entries, the unit folder and the source.
  // With default settings expected has 8 entries, so i runs from 1 to 5 and picks up just the
  // option switches.
  for (std::size_t i = 1; i + 2 < expected.size(); ++i) cflags += " " + expected[i];
  // Rows with a quote in the flags or a blank in the output folder are skipped, since the plain
  // join above does not add the quoting such words need in a makefile.
  if (c.settings.additionalFlags.find('\'') == std::string::npos &&
      c.settings.outputDirectory.find(' ') == std::string::npos) {
    EXPECT_EQ(f.makefile.at(1), cflags);
  }
}

// Lists are split at semicolons and commas, trimmed, and rid of empty entries: "/opt/lib;;../lib"
// gives two -Fl words. DCC32 gets the names joined in one switch, fpc one switch per name. DCC32
// knows optimization only as on or off, so levels 1, 2 and 4 all become -$O+ there.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingSwitches,
    ::testing::Values(
        SettingCase{"Defaults", {}, "", {}},
        SettingCase{"ModeDelphi", With([](ProjectSettings& s) { s.syntaxMode = SyntaxMode::Delphi; }), "",
                    {"-Mdelphi"}},
        SettingCase{"ModeObjFpc", With([](ProjectSettings& s) { s.syntaxMode = SyntaxMode::ObjFpc; }), "",
                    {"-Mobjfpc"}},
        SettingCase{"ModeDelphiUnicode",
                    With([](ProjectSettings& s) { s.syntaxMode = SyntaxMode::DelphiUnicode; }), "",
                    {"-Mdelphiunicode"}},
        SettingCase{"Defines", With([](ProjectSettings& s) { s.defines = " DEBUG; x86_64,  USE_X "; }),
                    " -DDEBUG;x86_64;USE_X", {"-dDEBUG", "-dx86_64", "-dUSE_X"}},
        SettingCase{"UnitScopeNames",
                    With([](ProjectSettings& s) { s.unitScopeNames = " System; Winapi,Vcl "; }),
                    " -NSSystem;Winapi;Vcl", {"-FNSystem", "-FNWinapi", "-FNVcl"}},
        SettingCase{"DebugOff", With([](ProjectSettings& s) { s.debugInfo = DebugInfo::Off; }),
                    " -$D- -$L-", {"-g-"}},
        SettingCase{"DebugSymbols", With([](ProjectSettings& s) { s.debugInfo = DebugInfo::Symbols; }),
                    " -$D+ -$L+", {"-g"}},
        SettingCase{"DebugLines", With([](ProjectSettings& s) { s.debugInfo = DebugInfo::LineInfo; }),
                    " -$D+ -$L+ -V", {"-gl"}},
        SettingCase{"OptimizeOff", With([](ProjectSettings& s) { s.optimization = Optimization::Off; }),
                    " -$O-", {"-O-"}},
        SettingCase{"OptimizeLevel2", With([](ProjectSettings& s) { s.optimization = Optimization::Level2; }),
                    " -$O+", {"-O2"}},
        SettingCase{"OptimizeLevel4", With([](ProjectSettings& s) { s.optimization = Optimization::Level4; }),
                    " -$O+", {"-O4"}},
        SettingCase{"OutputFolder", With([](ProjectSettings& s) { s.outputDirectory = "bin"; }), " -Ebin",
                    {"-FEbin"}},
        SettingCase{"OutputFolderWithBlank",
                    With([](ProjectSettings& s) { s.outputDirectory = R"(C:\My Bin)"; }),
                    R"( -E"C:\My Bin")", {R"(-FEC:\My Bin)"}},
        SettingCase{"UnitOutputFolder", With([](ProjectSettings& s) { s.unitOutputDirectory = "units"; }),
                    " -Nunits", {"-FUunits"}},
        SettingCase{"LibraryFolders",
                    With([](ProjectSettings& s) { s.libraryDirectories = "/opt/lib;;../lib"; }), "",
                    {"-Fl/opt/lib", "-Fl../lib"}},
        SettingCase{"AdditionalFlags",
                    With([](ProjectSettings& s) { s.additionalFlags = "  -dFOO  -k'-L/my dir'  "; }),
                    " -dFOO  -k'-L/my dir'", {"-dFOO", "-k-L/my dir"}},
        SettingCase{"AdditionalFlagsLastAmongSettings", With([](ProjectSettings& s) {
                      // Assigned before the optimization level, yet it must come out after it: the
                      // order follows the composer, not the assignments.
                      s.additionalFlags = "-O3";
                      s.optimization = Optimization::Level1;
                    }),
                    " -$O+ -O3", {"-O1", "-O3"}},
        SettingCase{"BlankAdditionalFlags", With([](ProjectSettings& s) { s.additionalFlags = " \t "; }), "",
                    {}}),
    testing::CaseName());

TEST(SettingSwitches, DefaultsKeepEveryByteOfBothDialects) {
  // The bytes before the settings existed, with every option on.
  CompositionInput dcc = Dcc32Input();
  // Walks the raw option array, so an option added later is switched on as well and will show up
  // in the expected line.
  for (bool& on : dcc.options.options) on = true;
  EXPECT_EQ(ComposeCommandLine(dcc).commandLine,
            R"(C:\Bin\DCC32.EXE -B -CC -CG -H -W -Q -P -GD -J -JP -O3 -O4 -O5 -O6  "C:\Src\Hello.dpr")");
  EXPECT_EQ(ComposeCommandLine(FpcInput()).commandLine, "/usr/bin/fpc -B- -vh- -vw- -vi -Xm- /src/Hello.dpr");
}

TEST(SettingSwitches, Dcc32HasNoModeAndNoLibraryFolders) {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const auto setting = static_cast<Setting>(i);
    EXPECT_TRUE(SettingApplicable(Dialect::FreePascal, setting)) << i;
    // The two exceptions match the rows above whose dcc32 text is empty although the setting is
    // changed.
    EXPECT_EQ(SettingApplicable(Dialect::Dcc32, setting),
              setting != Setting::SyntaxMode && setting != Setting::LibraryDirectories)
        << i;
  }
}

TEST(AdditionalFlags, UnbalancedQuoteIsAnErrorAndAddsNothing) {
  for (const char* flags : {"-dA 'b", "-k\"x", "-dA \\"}) {
    CompositionInput in = FpcInput();
    in.settings.additionalFlags = flags;
    const CommandLineComposition c = ComposeCommandLine(in);
    // The whole text is dropped, not just the broken word: "-dA 'b" does not leave -dA behind. The
    // rest of the line is composed as usual, so callers have to look at settingsError to notice.
    EXPECT_EQ(c.arguments, (Args{"/usr/bin/fpc", "-B-", "-vh-", "-vw-", "-vi", "-Xm-", "/src/Hello.dpr"}))
        << flags;
    EXPECT_NE(c.settingsError.find("Additional Flags: "), std::string::npos) << c.settingsError;
    // The message repeats the text as typed, after the name of its field.
    EXPECT_NE(c.settingsError.find(flags), std::string::npos) << c.settingsError;
  }
  // DCC32 takes the text as typed, quotes and all.
  CompositionInput dcc = Dcc32Input();
  dcc.settings.additionalFlags = "-D'x";
  EXPECT_TRUE(ComposeCommandLine(dcc).settingsError.empty());
}

TEST(SplitShellWords, SplitsAsAPosixShell) {
  struct Case {
    const char* text;
    Args words;
  };
  // Blank text gives no words, but a pair of quotes gives one empty word. Inside double quotes a
  // backslash goes only before characters it can escape, so \$ becomes $ while \x stays. A
  // backslash before a line break removes both. Variables, backquotes and wildcards come through
  // as text, since nothing is expanded.
  const Case cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"-a -b\t-c\n-d", {"-a", "-b", "-c", "-d"}},
      {"'a b' \"c d\"", {"a b", "c d"}},
      {"x'a b'y\"c\"z", {"xa bycz"}},
      {"''", {""}},
      {"\"\"", {""}},
      {"'a\\b'", {"a\\b"}},
      {"\"a\\\"b\\\\c\\$d\\x\"", {"a\"b\\c$d\\x"}},
      {"a\\ b \\'c", {"a b", "'c"}},
      {"a\\\nb", {"ab"}},
      {"$HOME `x` *", {"$HOME", "`x`", "*"}},
  };
  for (const Case& c : cases) {
    const SplitWords split = SplitShellWords(c.text);
    EXPECT_EQ(split.words, c.words) << c.text;
    EXPECT_TRUE(split.error.empty()) << c.text;
  }
  // Open quotes and a trailing backslash are errors, and words already finished are thrown away
  // too: "a 'b" does not return a.
  for (const char* bad : {"'", "a 'b", "\"a", "\"a\\\"", "a\\"}) {
    const SplitWords split = SplitShellWords(bad);
    EXPECT_FALSE(split.error.empty()) << bad;
    EXPECT_TRUE(split.words.empty()) << bad;
  }
}

TEST(SettingKeys, EveryKeyIsDistinctAndEverySettingRoundTrips) {
  // A set drops duplicates, so a size equal to kSettingCount proves that no two settings share a
  // key.
  std::set<std::string_view> keys(kSettingKeys.begin(), kSettingKeys.end());
  EXPECT_EQ(keys.size(), kSettingCount);
  // Each field assigned here differs from its default, so one that is lost on the way through its
  // text shows up in the comparison after the loop. A new setting should get a value here as well.
  ProjectSettings changed;
  changed.syntaxMode = SyntaxMode::MacPas;
  changed.additionalFlags = "-k'a b'";
  changed.defines = "A;B";
  changed.debugInfo = DebugInfo::LineInfo;
  changed.optimization = Optimization::Level3;
  changed.outputDirectory = "bin";
  changed.unitOutputDirectory = "units";
  changed.libraryDirectories = "/a;/b";
  changed.unitScopeNames = "System;Winapi";
  ProjectSettings restored;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const auto setting = static_cast<Setting>(i);
    // The default is the empty text, so an absent key means the default.
    EXPECT_EQ(SettingText(ProjectSettings{}, setting), "") << kSettingKeys[i];
    EXPECT_EQ(SettingForKey(kSettingKeys[i]), setting);
    // Text is read from changed and written to restored one setting at a time, so restored ends up
    // equal only if each setter fills its own field.
    EXPECT_TRUE(SetSettingText(restored, setting, SettingText(changed, setting))) << kSettingKeys[i];
  }
  EXPECT_EQ(restored, changed);
  EXPECT_EQ(SettingForKey("mode"), Setting::SyntaxMode);
  EXPECT_FALSE(SettingForKey("NOSUCHKEY"));
  // A word naming no value leaves the setting as it was.
  EXPECT_FALSE(SetSettingText(restored, Setting::Optimization, "5"));
  EXPECT_FALSE(SetSettingText(restored, Setting::SyntaxMode, "pascal"));
  EXPECT_EQ(restored, changed);
  EXPECT_TRUE(SetSettingText(restored, Setting::DebugInfo, "OFF"));
  EXPECT_EQ(restored.debugInfo, DebugInfo::Off);
}

TEST(RunTargetPath, FollowsTheOutputFolderFromTheSourcesFolder) {
  CompositionInput in = FpcInput();
  in.sourcePath = "/home/me/src/Hello.dpr";
  EXPECT_EQ(RunTargetPath(in), "/home/me/src/Hello");
  in.settings.outputDirectory = "../bin";
  // The relative folder is joined to the source's folder as it stands; the ".." is not resolved.
  EXPECT_EQ(RunTargetPath(in), "/home/me/src/../bin/Hello");
  in.settings.outputDirectory = "/opt/out/";
  // An absolute folder replaces the source's folder, and its trailing slash is not doubled.
  EXPECT_EQ(RunTargetPath(in), "/opt/out/Hello");
  CompositionInput dcc = Dcc32Input();
  EXPECT_EQ(RunTargetPath(dcc), R"(C:\Src\Hello.EXE)");
  dcc.settings.outputDirectory = "bin";
  // The joining separator is a slash even after a Windows path, so both kinds appear in the
  // result.
  EXPECT_EQ(RunTargetPath(dcc), R"(C:\Src\bin/Hello.EXE)");
}

}  // namespace
}  // namespace velmoran::compose
