/*
 * Checks how the settings of Delphi 7 and Lazarus projects are carried over into this program's
 * own. Each import test hands text or a LazarusOptions to MapDelphiProject or MapLazarusOptions
 * and looks at two results: settings, filled where a foreign setting has a counterpart, and
 * unmapped, the list of those that have none. Folders are resolved against a base such as /p,
 * which is a plain string and is not created here. The tables compare the whole build part of the
 * settings, so a row also shows that one foreign setting leaves the other fields at their
 * defaults.
 */
#include "shell/foreign_project.h"
#include "shell/lazarus_macros.h"

#include <gtest/gtest.h>

namespace velmoran::shell {
namespace {

using compose::Option;
using List = std::vector<std::string>;

// As Delphi 7 writes them beside Hello.dpr.
constexpr std::string_view kDof =
    "[FileVersion]\r\nVersion=7.0\r\n"
    "[Compiler]\r\nA=8\r\nB=0\r\nD=1\r\nO=1\r\nShowHints=0\r\nShowWarnings=1\r\n"
    "[Linker]\r\nMapFile=3\r\nConsoleApp=0\r\n"
    "[Directories]\r\nOutputDir=bin\r\nUnitOutputDir=dcu\r\nPackageDLLOutputDir=\r\n"
    "SearchPath=lib;..\\shared; C:\\Lib ;$(DELPHI)\\Source\r\nConditionals=DEBUG;TRACE\r\n"
    "[Parameters]\r\nRunParams=-v\r\n";
// Overlaps with kDof: hints are off there and on here, warnings the other way round, so the result
// shows which text won. The folders lib and ..\shared stand in both search paths, C:\Extra only in
// this one.
constexpr std::string_view kCfg =
    "-$A8\r\n-$O+\r\n-cg\r\n-H+\r\n-W-\r\n-E\"bin\"\r\n-N\"dcu\"\r\n"
    "-U\"lib;..\\shared;C:\\Extra\"\r\n-I\"inc\"\r\n-DDEBUG;TRACE\r\n-w-UNSAFE_TYPE\r\n";

TEST(ForeignProject, DelphiDofAndCfg) {
  const ImportedProject both = MapDelphiProject(kDof, kCfg, "/p/q");
  const ProjectSettings& s = both.settings;
  // SearchPath gives the first three, with the blanks around C:\Lib trimmed. Of the three entries
  // of -U only C:\Extra is added, because the other two are in the list already.
  EXPECT_EQ(s.unitDirectories, (List{"/p/q/lib", "/p/q/../shared", "C:\\Lib", "C:\\Extra"}));
  // SearchPath feeds the include folders as well as the unit folders, while -U feeds the unit
  // folders alone: C:\Extra is missing here, and inc comes from -I.
  EXPECT_EQ(s.includeDirectories, (List{"/p/q/lib", "/p/q/../shared", "C:\\Lib", "/p/q/inc"}));
  EXPECT_TRUE(s.options[Option::Hints]);  // the .cfg comes last
  EXPECT_FALSE(s.options[Option::Warnings]);
  EXPECT_TRUE(s.options[Option::Gui]);
  EXPECT_FALSE(s.options[Option::Console]);
  // The .cfg has no switch for the map file, so MapFile=3 of the .dof stands. A later text
  // overrides only what it names.
  EXPECT_TRUE(s.options[Option::DetailedMapFile]);
  // Output folders, conditionals, run parameters, optimisation and debug
  // information have their places now.
  EXPECT_EQ(both.unmapped, (List{"search folder $(DELPHI)\\Source", "-$A8", "-w-UNSAFE_TYPE"}));
  EXPECT_EQ(s.build.outputDirectory, "/p/q/bin");
  EXPECT_EQ(s.build.unitOutputDirectory, "/p/q/dcu");
  // Both texts define the same two names, and a name that is already defined is not added again.
  EXPECT_EQ(s.build.defines, "DEBUG;TRACE");
  EXPECT_EQ(s.runArguments, "-v");
  // O=1 and -$O+ only say that optimisation is on; both land on Level2.
  EXPECT_EQ(s.build.optimization, compose::Optimization::Level2);
  EXPECT_EQ(s.build.debugInfo, compose::DebugInfo::Symbols);

  const ImportedProject dofOnly = MapDelphiProject(kDof, std::nullopt, "/p/q");
  EXPECT_FALSE(dofOnly.settings.options[Option::Hints]);
  // Bare line feeds, an empty line and blanks around a switch are accepted just as the CRLF text
  // above is.
  const ImportedProject cfgOnly = MapDelphiProject(std::nullopt, "-cc\n\n  -B  \n", "/p");
  EXPECT_TRUE(cfgOnly.settings.options[Option::Console]);
  EXPECT_TRUE(cfgOnly.settings.options[Option::BuildAll]);
  EXPECT_TRUE(cfgOnly.unmapped.empty());
}

TEST(ForeignProject, LazarusOptions) {
  LazarusOptions o;
  // The empty entry is dropped without a word. The one with $(LazarusDir) cannot be resolved, so
  // it goes to unmapped with its kind in front instead of becoming a folder with a macro in it.
  o.otherUnitFiles = "units;../shared;/abs;;$(LazarusDir)/lcl";
  // $(ProjOutDir) stands for the unit output folder, which is not set here, so this entry is
  // listed too.
  o.includeFiles = "inc;$(ProjOutDir)";
  // The options come one to a line; the line break becomes a blank in additionalFlags.
  o.customOptions = "-dGREETING\n-vh";
  o.graphicApplication = "True";
  // The path is split: bin becomes the output folder, and hello is listed because this call passes
  // no program name that it could match.
  o.targetFilename = "bin/hello";
  o.syntaxMode = "Delphi";
  // Entries of others are copied to unmapped as they stand, after those the mapping finds itself.
  o.others = {"build mode Release"};
  const ImportedProject imported = MapLazarusOptions(o, "/p/q");
  EXPECT_EQ(imported.settings.unitDirectories, (List{"/p/q/units", "/p/q/../shared", "/abs"}));
  EXPECT_EQ(imported.settings.includeDirectories, (List{"/p/q/inc"}));
  EXPECT_EQ(imported.settings.additionalFlags, "-dGREETING -vh");
  EXPECT_TRUE(imported.settings.options[Option::Gui]);
  // The syntax mode has its place on the Build page now.
  EXPECT_EQ(imported.unmapped, (List{"unit folder $(LazarusDir)/lcl", "include folder $(ProjOutDir)",
                                     "target file name hello", "build mode Release"}));
  EXPECT_EQ(imported.settings.build.outputDirectory, "/p/q/bin");
  EXPECT_EQ(imported.settings.build.syntaxMode, compose::SyntaxMode::Delphi);
}

TEST(ForeignProject, LazarusBuildSettingsWithAPlaceAreMappedTheRestListed) {
  LazarusOptions o;
  o.syntaxMode = "ObjFPC";
  o.optimizationLevel = "2";
  o.unitOutputDirectory = "lib";
  ImportedProject imported = MapLazarusOptions(o, "/p");
  EXPECT_EQ(imported.settings.build.syntaxMode, compose::SyntaxMode::ObjFpc);
  EXPECT_EQ(imported.settings.build.optimization, compose::Optimization::Level2);
  EXPECT_EQ(imported.settings.build.unitOutputDirectory, "/p/lib");
  EXPECT_TRUE(imported.unmapped.empty());
  // A value without a counterpart is listed and leaves its field at the default; it is not
  // replaced by the nearest known one.
  o.syntaxMode = "ISO";
  o.optimizationLevel = "9";
  o.unitOutputDirectory = "lib/$(TargetCPU)";
  imported = MapLazarusOptions(o, "/p");
  // The target's macros expand for the compiler's target now.
  EXPECT_EQ(imported.settings.build, (compose::ProjectSettings{.unitOutputDirectory = "/p/lib/x86_64"}));
  EXPECT_EQ(imported.unmapped, (List{"syntax mode ISO", "optimization level 9"}));
}

TEST(ForeignProject, LazarusMacrosExpandForTheTarget) {
  // The members are the target, the project folder and the unit output folder, in that order.
  const LazarusMacros macros{{"win64", "x86_64"}, "/p", "/p/lib"};
  // An unknown or unclosed macro rejects the whole text with nullopt, so a half-expanded path is
  // not passed on. $(ProjPath) gives exactly one slash whether or not the text brings its own.
  // Expansion does not resolve folders: "plain" stays relative.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"lib/$(TargetCPU)-$(TargetOS)", "lib/x86_64-win64"},
      {"$(targetos)/$(TARGETCPU)", "win64/x86_64"},  // names in any letter case
      {"src/$(SrcOS)", "src/win"},
      {"$(ProjPath)units", "/p/units"},
      {"$(ProjPath)/units", "/p/units"},
      {"$(ProjOutDir)", "/p/lib"},
      {"plain", "plain"},
      {"$(LazarusDir)/lcl", std::nullopt},
      {"lib/$(TargetCPU", std::nullopt},
  };
  for (const auto& [text, expanded] : cases) EXPECT_EQ(ExpandLazarusMacros(text, macros), expanded) << text;
  // $(SrcOS) names a family of systems, not the target itself: win64 gives win above, linux gives
  // unix.
  EXPECT_EQ(ExpandLazarusMacros("$(SrcOS)", {{"linux", "aarch64"}, "/p", ""}), "unix");
  // Without a unit output folder the IDE's $(ProjOutDir) is not known here.
  EXPECT_EQ(ExpandLazarusMacros("$(ProjOutDir)", {{}, "/p", ""}), std::nullopt);
}

// Each setting of an .lpi's CompilerOptions on its own: where it lands, and
// what is listed because it has no place.
TEST(ForeignProject, LazarusSettingsTable) {
  using compose::DebugInfo;
  using compose::Optimization;
  // One row: build is compared as a whole, flags with additionalFlags, and unmapped in its exact
  // order.
  struct Case {
    const char* name;
    LazarusOptions options;
    compose::ProjectSettings build;
    std::string flags;
    List unmapped;
  };
  // Fills a single member, chosen by a member pointer, and leaves the rest empty, so what a row
  // yields comes from that setting alone.
  const auto with = [](auto field, const char* value) {
    LazarusOptions o;
    o.*field = value;
    return o;
  };
  // The type adds its own flag, -gw3, while turning the line info unit off lowers the level from
  // LineInfo to Symbols.
  LazarusOptions debugTyped;
  debugTyped.generateDebugInfo = "True";
  debugTyped.debugInfoType = "dsDwarf3";
  debugTyped.useLineInfoUnit = "False";
  // Debug information that is off wins over a type that is still set: there is no flag, and the
  // type is not listed either.
  LazarusOptions debugOff;
  debugOff.generateDebugInfo = "False";
  debugOff.debugInfoType = "dsDwarf2Set";
  // The loop maps each row for /p, the program name Hello and the target linux aarch64. The file
  // name in "bin/$(TargetCPU)-$(TargetOS)/Hello" therefore matches, and only its folder
  // /p/bin/aarch64-linux is left to set. "../out/hello.bin" keeps its folder but has its other
  // name listed. With $(Foo) in it the path is listed whole and no folder is set. Turning the line
  // info unit off means something only together with debug information, so on its own it is
  // listed.
  const Case cases[] = {
      {"libraries", with(&LazarusOptions::libraries, "libs;/usr/lib/$(TargetCPU)-$(TargetOS);$(Bad)"),
       {.libraryDirectories = "/p/libs;/usr/lib/aarch64-linux"}, "", {"library folder $(Bad)"}},
      {"target in a folder", with(&LazarusOptions::targetFilename, "bin/$(TargetCPU)-$(TargetOS)/Hello"),
       {.outputDirectory = "/p/bin/aarch64-linux"}, "", {}},
      {"target beside", with(&LazarusOptions::targetFilename, "Hello"), {}, "", {}},
      {"target renamed", with(&LazarusOptions::targetFilename, "../out/hello.bin"), {.outputDirectory = "/p/../out"},
       "", {"target file name hello.bin"}},
      {"target with a strange macro", with(&LazarusOptions::targetFilename, "$(Foo)/Hello"), {}, "",
       {"target file name $(Foo)/Hello"}},
      {"unit output", with(&LazarusOptions::unitOutputDirectory, "lib/$(TargetCPU)-$(TargetOS)"),
       {.unitOutputDirectory = "/p/lib/aarch64-linux"}, "", {}},
      {"debug on", with(&LazarusOptions::generateDebugInfo, "True"), {.debugInfo = DebugInfo::LineInfo}, "", {}},
      {"debug type alone", with(&LazarusOptions::debugInfoType, "dsDwarf2Set"), {.debugInfo = DebugInfo::LineInfo},
       "-gw2 -godwarfsets", {}},
      {"debug typed, no line info", debugTyped, {.debugInfo = DebugInfo::Symbols}, "-gw3", {}},
      {"debug off", debugOff, {.debugInfo = DebugInfo::Off}, "", {}},
      {"debug type unknown", with(&LazarusOptions::debugInfoType, "dsDwarf9"), {.debugInfo = DebugInfo::LineInfo},
       "", {"debug info type dsDwarf9"}},
      {"line info alone", with(&LazarusOptions::useLineInfoUnit, "False"), {}, "", {"line info unit False"}},
      {"optimisation 3", with(&LazarusOptions::optimizationLevel, "3"), {.optimization = Optimization::Level3}, "",
       {}},
      {"custom options", with(&LazarusOptions::customOptions, "-dA\n-Sa"), {}, "-dA -Sa", {}},
  };
  for (const Case& c : cases) {
    const ImportedProject imported = MapLazarusOptions(c.options, "/p", "Hello", {"linux", "aarch64"});
    EXPECT_EQ(imported.settings.build, c.build) << c.name;
    EXPECT_EQ(imported.settings.additionalFlags, c.flags) << c.name;
    EXPECT_EQ(imported.unmapped, c.unmapped) << c.name;
  }
  // The unit output folder is $(ProjOutDir) in the other paths.
  LazarusOptions o;
  // This is resolved to /p/lib first, and the include folder takes over that whole path without /p
  // being put in front again.
  o.unitOutputDirectory = "lib";
  o.includeFiles = "$(ProjOutDir)";
  EXPECT_EQ(MapLazarusOptions(o, "/p").settings.includeDirectories, List{"/p/lib"});
}

// Each switch line of a .cfg and each setting of a .dof on its own.
TEST(ForeignProject, DelphiSettingsTable) {
  using compose::DebugInfo;
  using compose::Optimization;
  // A null dof or cfg means that the project has no such file, which is not the same as an empty
  // one.
  struct Case {
    const char* dof;
    const char* cfg;
    compose::ProjectSettings build;
    List unmapped;
  };
  // -N, -NU and -N0 all name the unit output folder, but -NS does not and is listed. Defines add
  // up across lines, split at semicolons and commas: A;B and then C,A give A;B;C. Turning L off
  // has no place of its own and is listed, except where D is off as well, since then nothing is
  // lost by dropping it. A folder with a macro is listed, and an empty one is passed over.
  const Case cases[] = {
      {nullptr, "-E..\\bin", {.outputDirectory = "/p/../bin"}, {}},
      {nullptr, "-E\"C:\\Out\"", {.outputDirectory = "C:\\Out"}, {}},
      {nullptr, "-E$(BDS)\\bin", {}, {"-E$(BDS)\\bin"}},
      {nullptr, "-N\"dcu\"", {.unitOutputDirectory = "/p/dcu"}, {}},
      {nullptr, "-NUdcu", {.unitOutputDirectory = "/p/dcu"}, {}},
      {nullptr, "-N0dcu", {.unitOutputDirectory = "/p/dcu"}, {}},
      {nullptr, "-NSSystem;Vcl", {}, {"-NSSystem;Vcl"}},
      {nullptr, "-DA;B\n-DC,A", {.defines = "A;B;C"}, {}},
      {nullptr, "-$O+", {.optimization = Optimization::Level2}, {}},
      {nullptr, "-$O-", {.optimization = Optimization::Off}, {}},
      {nullptr, "-$D+\n-$L+", {.debugInfo = DebugInfo::Symbols}, {}},
      {nullptr, "-$D+\n-$L-", {.debugInfo = DebugInfo::Symbols}, {"-$L-"}},
      {nullptr, "-$D-\n-$L+", {.debugInfo = DebugInfo::Off}, {}},
      {nullptr, "-$L-", {}, {"-$L-"}},
      {"[Compiler]\nO=0\nD=0\nL=0\n", nullptr, {.debugInfo = DebugInfo::Off, .optimization = Optimization::Off}, {}},
      {"[Compiler]\nO=2\nD=1\nL=0\n", nullptr, {.debugInfo = DebugInfo::Symbols}, {"Compiler/O=2", "Compiler/L=0"}},
      {"[Directories]\nOutputDir=\nUnitOutputDir=$(DCU)\nConditionals=X\n", nullptr, {.defines = "X"},
       {"Directories/UnitOutputDir=$(DCU)"}},
      // The .cfg comes last.
      {"[Compiler]\nO=1\n[Directories]\nOutputDir=a\n", "-$O-\n-Eb", {.optimization = Optimization::Off,
                                                                         .outputDirectory = "/p/b"}, {}},
  };
  for (const Case& c : cases) {
    // Turns a null pointer into nullopt; a string_view built from null would be undefined
    // behaviour.
    const auto text = [](const char* t) { return t ? std::optional<std::string_view>(t) : std::nullopt; };
    const ImportedProject imported = MapDelphiProject(text(c.dof), text(c.cfg), "/p");
    const std::string name = std::string(c.dof ? c.dof : "") + "|" + (c.cfg ? c.cfg : "");
    EXPECT_EQ(imported.settings.build, c.build) << name;
    EXPECT_EQ(imported.unmapped, c.unmapped) << name;
  }
}

// A .dof as Delphi 7 writes it for a new project, with a few settings
// changed: those the import has no place for are listed, the rest of what
// Delphi writes (defaults, empty keys, the IDE's own sections) is not.
TEST(ForeignProject, DofSettingsWithoutAPlaceAreListed) {
  constexpr std::string_view kDelphi7Dof =
      "[FileVersion]\r\nVersion=7.0\r\n"
      "[Compiler]\r\nA=8\r\nB=0\r\nC=1\r\nD=1\r\nE=0\r\nF=0\r\nG=1\r\nH=1\r\nI=1\r\nJ=0\r\nK=0\r\nL=1\r\n"
      "M=0\r\nN=1\r\nO=1\r\nP=1\r\nQ=0\r\nR=1\r\nS=0\r\nT=0\r\nU=0\r\nV=1\r\nW=0\r\nX=1\r\nY=1\r\nZ=1\r\n"
      "ShowHints=1\r\nShowWarnings=1\r\n"
      "UnitAliases=WinTypes=Windows;WinProcs=Windows;DbiTypes=BDE;DbiProcs=BDE;DbiErrs=BDE;\r\n"
      "NamespacePrefix=\r\nSymbolDeprecated=1\r\nSymbolPlatform=0\r\nUnsafeType=0\r\nUnsafeCode=1\r\n"
      "[Linker]\r\nMapFile=0\r\nOutputObjs=0\r\nConsoleApp=1\r\nDebugInfo=0\r\nRemoteSymbols=0\r\n"
      "MinStackSize=16384\r\nMaxStackSize=2097152\r\nImageBase=4194304\r\nExeDescription=\r\n"
      "[Directories]\r\nOutputDir=\r\nUnitOutputDir=\r\nPackageDLLOutputDir=\r\nPackageDCPOutputDir=\r\n"
      "SearchPath=\r\nPackages=vcl;rtl;vclx\r\nConditionals=\r\nDebugSourceDirs=C:\\Src\\Debug\r\nUsePackages=0\r\n"
      "[Parameters]\r\nRunParams=\r\nHostApplication=\r\nLauncher=\r\nUseLauncher=0\r\nDebugCWD=\r\n"
      "[Language]\r\nActiveLang=\r\nProjectLang=\r\nRootDir=\r\n"
      "[Version Info]\r\nIncludeVerInfo=0\r\nAutoIncBuild=0\r\nMajorVer=1\r\nLocale=1033\r\n"
      "[Version Info Keys]\r\nCompanyName=\r\nFileVersion=1.0.0.0\r\n"
      "[Excluded Packages]\r\nC:\\Delphi7\\Bin\\dclusr70.bpl=Borland User Components\r\n"
      "[HistoryLists\\hlUnitAliases]\r\nCount=1\r\nItem0=WinTypes=Windows\r\n";
  // These five come in the order of the text. Packages is not among them although it has a value,
  // because UsePackages is 0, and neither are the version numbers, because IncludeVerInfo is 0.
  EXPECT_EQ(MapDelphiProject(kDelphi7Dof, std::nullopt, "/p").unmapped,
            (List{"Compiler/R=1", "Compiler/SymbolPlatform=0", "Compiler/UnsafeCode=1", "Linker/MaxStackSize=2097152",
                  "Directories/DebugSourceDirs=C:\\Src\\Debug"}));

  // A listed entry keeps the spelling of the text, as in "directories/debugsourcedirs=a", though
  // keys are matched without regard to case. A value of two quotes counts as empty. MajorVer stays
  // unlisted even when version information is included; IncludeVerInfo alone stands for it.
  const std::pair<const char*, List> cases[] = {
      {"[Directories]\nDebugSourceDirs=..\\src\n", {"Directories/DebugSourceDirs=..\\src"}},
      // Keys match whatever their case, and the first of a key counts.
      {"[directories]\ndebugsourcedirs=a\nDebugSourceDirs=b\n", {"directories/debugsourcedirs=a"}},
      // Runtime packages count when the program uses them.
      {"[Directories]\nPackages=vcl;rtl\nUsePackages=1\n", {"Directories/Packages=vcl;rtl", "Directories/UsePackages=1"}},
      {"[Version Info]\nIncludeVerInfo=1\nMajorVer=2\n", {"Version Info/IncludeVerInfo=1"}},
      {"[Parameters]\nHostApplication=C:\\Host.exe\n", {"Parameters/HostApplication=C:\\Host.exe"}},
      // A section Delphi does not write is listed whole.
      {"[Tools]\nLint=on\nEmpty=\n", {"Tools/Lint=on"}},
      {"; a comment\n[Compiler]\nA=1\nUnitAliases=\"\"\n", {}},
  };
  for (const auto& [dof, unmapped] : cases) EXPECT_EQ(MapDelphiProject(dof, std::nullopt, "/p").unmapped, unmapped) << dof;
}

TEST(ForeignProject, FoldersResolveAgainstTheFilesFolder) {
  // Blanks around an entry and a leading "./" are dropped, but ".." is kept as written.
  // Backslashes become slashes only in relative entries: drive and server paths come back
  // unchanged. An empty entry stays empty and does not turn into the base folder.
  const std::pair<const char*, const char*> cases[] = {
      {"units", "/p/units"}, {" ./units ", "/p/units"}, {".", "/p"},          {"..\\lib", "/p/../lib"},
      {"/abs", "/abs"},      {"C:\\Lib", "C:\\Lib"},    {"\\\\server\\x", "\\\\server\\x"}, {"", ""},
  };
  for (const auto& [entry, resolved] : cases) EXPECT_EQ(ResolveForeignFolder(entry, "/p"), resolved) << entry;
}

}  // namespace
}  // namespace velmoran::shell
