// Reading Delphi projects (.dproj) of our own, written after the IDE's, and
// hostile ones.
#include "readers/delphi_project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace velmoran::readers {
namespace {

using compose::Toggle;
using Strings = std::vector<std::string>;

// Checks the project reader along two paths. Fixture files go through Read, which hands them to
// ReadDelphiProject for one configuration and platform; text built inside a test goes to
// ParseDelphiProject, and what that accepts may go on to EvaluateDelphiProject. Context supplies
// the outside world, the environment and the file lookup, so that results depend on the project
// text unless a test puts in its own answers. Further tests cover the notes made from a result,
// the platform picked for fpc, and the search of a source for scoped RTL units.
std::string Fixture(const char* name) { return std::string(VELMORAN_DPROJ_FIXTURES) + "/" + name; }

// Both functions answer no, so neither a variable set on the machine nor a folder on its disk can
// alter a result. A test that needs a macro or a path assigns its own function afterwards.
DelphiProjectContext Context(std::string name) {
  DelphiProjectContext context;
  context.projectName = std::move(name);
  context.environment = [](std::string_view) { return std::nullopt; };
  context.exists = [](std::string_view) { return false; };
  return context;
}

// A failed read is reported with its message, and an empty project is returned in its place. The
// caller's comparisons then fail one by one instead of reading an empty optional.
DelphiProject Read(const char* file, std::string_view configuration, std::string_view platform,
                   const DelphiProjectContext& context) {
  std::string error;
  const std::optional<DelphiProject> project =
      ReadDelphiProject(Fixture(file), configuration, platform, context, error);
  EXPECT_TRUE(project) << error;
  return project.value_or(DelphiProject{});
}

TEST(DelphiProject, OffersItsConfigurationsAndEnabledPlatformsWithItsOwnDefaults) {
  const DelphiProject hello = Read("Hello.dproj", "", "", Context("Hello"));
  EXPECT_EQ(hello.configurations, (Strings{"Debug", "Release"}));
  EXPECT_EQ(hello.platforms, (Strings{"Win32", "Win64"}));  // Linux64 is not enabled
  EXPECT_EQ(hello.defaultConfiguration, "Debug");
  EXPECT_EQ(hello.defaultPlatform, "Win32");
  // The options hold the choice that was made, the default fields what the file prefers. They
  // agree here because both names were passed empty.
  EXPECT_EQ(hello.options.configuration, "Debug");
  EXPECT_EQ(hello.options.platform, "Win32");
  EXPECT_EQ(hello.mainSource, "Hello.dpr");
  // A name the file does not have is the default.
  const DelphiProject unknown = Read("Hello.dproj", "Profile", "Android", Context("Hello"));
  EXPECT_EQ(unknown.options.configuration, "Debug");
  EXPECT_EQ(unknown.options.platform, "Win32");
}

// Each configuration and platform with what its groups set on top of Base's.
TEST(DelphiProject, EachConfigurationAndPlatformGetsItsOwnSettings) {
  const DelphiProjectContext context = Context("Hello");
  // Names match whatever their case and come back in the file's spelling: "debug" gives Debug and
  // "WIN32" gives Win32.
  const DelphiProject debug32 = Read("Hello.dproj", "debug", "WIN32", context);
  const compose::DelphiOptions& d = debug32.options;
  EXPECT_EQ(d.configuration, "Debug");
  EXPECT_EQ(d.platform, "Win32");
  EXPECT_EQ(d.unitScopeNames, (Strings{"Winapi", "System.Win", "System", "Xml", "Data", "Datasnap", "Web", "Soap"}));
  EXPECT_EQ(d.defines, (Strings{"DEBUG"}));
  // The search path is kept once, in this list. The composer is what repeats it for -O, -R, -I and
  // -U, which is why the include path below can be empty while the command line still has -I.
  EXPECT_EQ(d.unitSearchPath, (Strings{"..\\src"}));
  EXPECT_TRUE(d.includePath.empty());
  EXPECT_EQ(d.dcuOutput, ".\\Win32\\Debug");
  EXPECT_EQ(d.exeOutput, ".\\Win32\\Debug");
  EXPECT_EQ(d.optimize, Toggle::Off);
  EXPECT_EQ(d.rangeChecks, Toggle::On);
  EXPECT_EQ(d.overflowChecks, Toggle::On);
  EXPECT_EQ(d.stackFrames, Toggle::On);
  EXPECT_EQ(d.consoleTarget, Toggle::On);
  EXPECT_EQ(d.mapFile, 3);  // only Debug on Win32 sets it
  // -1 stands for not set, because 0 is a real value: Release sets 0 and gets -$D0 on its command
  // line, while Debug gets no such switch.
  EXPECT_EQ(d.debugInformation, -1);
  EXPECT_TRUE(d.runtimePackages.empty());  // the project does not link with them
  EXPECT_TRUE(debug32.unknownMacros.empty());
  EXPECT_EQ(debug32.notMapped,
            (Strings{"FrameworkType", "AppType", "DCC_E", "SanitizedProjectName", "DCC_DebugDCUs"}));
  // Imports are listed as the file writes them. Their macros are not expanded, so $(BDS) appears
  // here and yet is missing from unknownMacros.
  EXPECT_EQ(debug32.importsNotFollowed,
            (Strings{"$(BDS)\\Bin\\CodeGear.Delphi.Targets",
                     "$(APPDATA)\\Embarcadero\\$(BDSAPPDATABASEDIR)\\$(PRODUCTVERSION)\\UserTools.proj"}));

  const DelphiProject debug64 = Read("Hello.dproj", "Debug", "Win64", context);
  // An unset map file reads as 0, unlike the debug information, where unset is -1.
  EXPECT_EQ(debug64.options.mapFile, 0);
  EXPECT_EQ(debug64.options.dcuOutput, ".\\Win64\\Debug");
  EXPECT_EQ(debug64.options.unitScopeNames.front(), "Winapi");

  const DelphiProject release64 = Read("Hello.dproj", "Release", "Win64", context);
  const compose::DelphiOptions& r = release64.options;
  EXPECT_EQ(r.defines, (Strings{"RELEASE"}));
  // Unset is a third state beside On and Off: Release says nothing about optimisation, so its
  // command line has no -$O switch at all, where Debug's has -$O-.
  EXPECT_EQ(r.optimize, Toggle::Unset);
  EXPECT_EQ(r.localSymbols, Toggle::Off);
  EXPECT_EQ(r.debugInformation, 0);
  EXPECT_EQ(r.symbolReferences, 0);
  // The image base is kept as text, so its leading zeros reach the -K switch unchanged.
  EXPECT_EQ(r.imageBase, "00400000");  // only Release on Win64 sets it
  // The unknown macro expands to nothing and is named once.
  EXPECT_EQ(r.unitSearchPath, (Strings{"\\lib\\Win64", "..\\src"}));
  EXPECT_EQ(release64.unknownMacros, (Strings{"$(ThirdParty)"}));

  const DelphiProject release32 = Read("Hello.dproj", "Release", "Win32", context);
  EXPECT_EQ(release32.options.imageBase, "");
  // A macro is reported only when the settings that use it apply: $(ThirdParty) is named for
  // Release on Win64 and not for Release on Win32.
  EXPECT_TRUE(release32.unknownMacros.empty());
}

TEST(DelphiProject, EnvironmentAndTheDelphiFolderFillMacros) {
  DelphiProjectContext context = Context("Hello");
  // The return type is spelt out because the two branches return different types, a string and
  // nullopt, and a lambda cannot deduce one type from both.
  context.environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == "ThirdParty") return std::string("D:\\libs");
    return std::nullopt;
  };
  const DelphiProject release64 = Read("Hello.dproj", "Release", "Win64", context);
  // The value replaces the macro and the rest of the path stays, so D:\libs is followed by
  // \lib\Win64.
  EXPECT_EQ(release64.options.unitSearchPath, (Strings{"D:\\libs\\lib\\Win64", "..\\src"}));
  EXPECT_TRUE(release64.unknownMacros.empty());

  const DelphiProject package = Read("Pkg.dproj", "", "", Context("Pkg"));
  EXPECT_EQ(package.unknownMacros, (Strings{"$(BDSCOMMONDIR)"}));
  DelphiProjectContext withBds = Context("Pkg");
  withBds.environment = [](std::string_view name) -> std::optional<std::string> {
    if (name == "BDSCOMMONDIR") return std::string("C:\\Users\\Public\\Documents\\Embarcadero\\Studio\\22.0");
    return std::nullopt;
  };
  EXPECT_EQ(Read("Pkg.dproj", "", "", withBds).options.bplOutput,
            "C:\\Users\\Public\\Documents\\Embarcadero\\Studio\\22.0\\Bpl");
}

// Cfg_1 is Release here: the names come from the BuildConfiguration items,
// never from the numbers. The file starts with a byte-order mark and ends its
// lines with CR LF.
TEST(DelphiProject, ConfigurationsNumberedTheOtherWayRoundWithBomAndCrLf) {
  // Not const, as the file lookup is replaced further down for the last read.
  DelphiProjectContext context = Context("Reverse");
  const DelphiProject release = Read("Reverse.dproj", "", "", context);
  EXPECT_EQ(release.configurations, (Strings{"Debug", "Release"}));
  EXPECT_EQ(release.defaultConfiguration, "Release");
  // The configuration's own define comes before the one both configurations share, and the
  // comparison is of the whole list, so the order counts.
  EXPECT_EQ(release.options.defines, (Strings{"RELEASE", "SHARED"}));
  EXPECT_EQ(release.options.optimize, Toggle::On);
  EXPECT_EQ(release.options.assertions, Toggle::Off);
  EXPECT_EQ(release.options.unitScopeNames, (Strings{"Vcl"}));
  EXPECT_EQ(release.options.includePath, (Strings{"inc"}));
  EXPECT_TRUE(release.options.objectPath.empty());
  EXPECT_EQ(release.mainSource, "Reverse.dpr");
  EXPECT_TRUE(release.notMapped.empty());
  EXPECT_TRUE(release.badConditions.empty());

  const DelphiProject debug = Read("Reverse.dproj", "Debug", "", context);
  EXPECT_EQ(debug.options.defines, (Strings{"DEBUG", "SHARED"}));
  EXPECT_EQ(debug.options.optimize, Toggle::Off);
  EXPECT_EQ(debug.options.debugInformation, 2);
  EXPECT_EQ(debug.options.unitSearchPath, (Strings{"lib"}));
  // Exists() asks the folder.
  context.exists = [](std::string_view path) { return path == "debuglib"; };
  // The lookup is asked for the path as the project has it, relative and without the project's
  // folder. With a yes, debuglib goes in front of lib; with the no from Context only lib was left.
  EXPECT_EQ(Read("Reverse.dproj", "Debug", "", context).options.unitSearchPath, (Strings{"debuglib", "lib"}));
}

TEST(DelphiProject, PackageProject) {
  const DelphiProject package = Read("Pkg.dproj", "", "", Context("Pkg"));
  EXPECT_EQ(package.mainSource, "Pkg.dpk");
  // $(BDSCOMMONDIR) is unknown here and expands to nothing, which leaves the path with only its
  // tail.
  EXPECT_EQ(package.options.bplOutput, "\\Bpl");
  EXPECT_EQ(package.options.dcpOutput, ".\\dcp\\Win32");
  EXPECT_EQ(package.options.dcuOutput, ".\\dcu\\Win32\\Debug");
  EXPECT_EQ(package.options.runtimePackages, (Strings{"rtl", "vcl"}));
  EXPECT_EQ(package.notMapped, (Strings{"AppType", "GenDll", "GenPackage", "RuntimeOnlyPackage", "DCC_Description",
                                        "element Target"}));
  // The path passed here serves only as the name shown in the notes, so it need not be where the
  // fixture lies.
  const Strings notes = DelphiProjectNotes(package, "/p/Pkg.dproj");
  EXPECT_EQ(notes, (Strings{
                       "Settings taken from /p/Pkg.dproj, configuration Debug, platform Win32.",
                       "Unknown macros in /p/Pkg.dproj (expanded to nothing): $(BDSCOMMONDIR)",
                       "Imports not followed in /p/Pkg.dproj: $(BDS)\\Bin\\CodeGear.Delphi.Targets",
                       "Not mapped from /p/Pkg.dproj: AppType, GenDll, GenPackage, RuntimeOnlyPackage, "
                       "DCC_Description, element Target",
                   }));
}

// The project is filled in by hand, since the choice needs only the list of platforms and the
// default one.
TEST(DelphiProject, FreePascalTakesTheMatchingPlatformElseWin32) {
  DelphiProject project;
  project.platforms = {"Win32", "Win64"};
  project.defaultPlatform = "Win64";
  // Win32 is taken although the default is Win64: without a platform that matches the target,
  // Win32 goes before the file's default.
  EXPECT_EQ(PlatformForFreePascal(project, "linux", "x86_64"), "Win32");
  EXPECT_EQ(PlatformForFreePascal(project, "win64", "x86_64"), "Win64");
  EXPECT_EQ(PlatformForFreePascal(project, "win32", "i386"), "Win32");
  project.platforms = {"Win64", "Linux64"};
  EXPECT_EQ(PlatformForFreePascal(project, "linux", "x86_64"), "Linux64");
  // With neither Linux64 nor Win32 on offer the answer is Win64, which is both the only platform
  // listed and still the default set above.
  project.platforms = {"Win64"};
  EXPECT_EQ(PlatformForFreePascal(project, "linux", "x86_64"), "Win64");
}

// Files no IDE writes: each is refused or read within its bounds, and none
// costs more than its length.
TEST(DelphiProject, HostileFiles) {
  // One string receives the message of each refusal in turn, so a message has to be compared
  // before the next call.
  std::string error;
  // Entities: no document type declaration is read, so none is expanded.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]><Project><PropertyGroup><X>&c;</X></PropertyGroup></Project>";
  EXPECT_FALSE(ParseDelphiProject(laughs, error));
  EXPECT_EQ(error, "a document type declaration is not allowed in a project file");
  const std::string external =
      "<!DOCTYPE Project SYSTEM \"file:///etc/passwd\"><Project><PropertyGroup><X>y</X></PropertyGroup></Project>";
  EXPECT_FALSE(ParseDelphiProject(external, error));
  // An entity never declared is not well-formed.
  EXPECT_FALSE(ParseDelphiProject("<Project><PropertyGroup><X>&x;</X></PropertyGroup></Project>", error));

  // 50,000 levels deep: read, the deep part only counted.
  std::string deep = "<Project><PropertyGroup><MainSource>Deep.dpr</MainSource></PropertyGroup><ItemGroup>";
  for (int i = 0; i < 50000; ++i) deep += "<a>";
  for (int i = 0; i < 50000; ++i) deep += "</a>";
  deep += "</ItemGroup></Project>";
  const std::optional<DprojFile> file = ParseDelphiProject(deep, error);
  // Must stop the test, not just record a failure, because the lines below dereference the
  // optional.
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->tooDeep);
  const DelphiProject project = EvaluateDelphiProject(*file, "", "", Context("Deep"));
  EXPECT_EQ(project.mainSource, "Deep.dpr");
  // However many levels were passed over, the parsed file carries one flag, and evaluation turns
  // it into a single item.
  EXPECT_EQ(project.notMapped, (Strings{"elements nested deeper than 64 levels"}));

  // 100 MB: refused before it is read.
  testing::TempDir dir;
  const std::string big = dir.Path("Big.dproj");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is resized.
  std::ofstream(big) << "<Project>";
  // 100u << 20 is 104,857,600 bytes, well over the limit of 16 MiB, which is 16,777,216. Growing
  // the file this way saves the test from writing them.
  std::filesystem::resize_file(big, 100u << 20);
  EXPECT_FALSE(ReadDelphiProject(big, "", "", Context("Big"), error));
  EXPECT_EQ(error, "larger than 16 MiB");

  // Not a project, not XML.
  EXPECT_FALSE(ParseDelphiProject("<CONFIG/>", error));
  EXPECT_EQ(error, "the file is not an MSBuild project (its top element is CONFIG)");
  EXPECT_FALSE(ParseDelphiProject("", error));
  EXPECT_FALSE(ParseDelphiProject("<Project><PropertyGroup>", error));
}

// Values that name themselves twice double at each group; the expansion is
// cut in proportion to the file, and says so.
TEST(DelphiProject, SelfDoublingValuesAreCut) {
  std::string text = "<Project><PropertyGroup><A>x</A>";
  // Each group doubles the value before it: one character becomes 2, then 4, and 1,024 after ten
  // groups. All 64 would make 2 to the power of 64 characters out of about a thousand characters
  // of text.
  for (int i = 0; i < 64; ++i) text += "<A>$(A)$(A)</A>";
  text += "</PropertyGroup></Project>";
  std::string error;
  const std::optional<DprojFile> file = ParseDelphiProject(text, error);
  ASSERT_TRUE(file) << error;
  const DelphiProject project = EvaluateDelphiProject(*file, "", "", Context("A"));
  EXPECT_TRUE(project.valuesCut);
  // The note about the cut comes after the others, hence back().
  EXPECT_EQ(DelphiProjectNotes(project, "A.dproj").back(),
            "Values of A.dproj were cut: they expand past any real project's size.");
}

}  // namespace
}  // namespace velmoran::readers

namespace velmoran::readers {
namespace {

// Only the uses clauses count, and only the RTL's own scopes.
TEST(ScopedRtl, FoundInUsesClausesOnly) {
  // Each source is paired with the first scoped unit it uses, or with an empty string for none.
  // The name is returned as the source spells it, so WINAPI.Windows is recognised and keeps its
  // capitals. My.Units has a dot but no RTL scope, and a uses inside a string or a comment does
  // not count.
  const std::pair<const char*, const char*> cases[] = {
      {"program P; uses System.SysUtils, Classes; begin end.", "System.SysUtils"},
      {"program P;\r\nuses\r\n  Greeter in '..\\src\\Greeter.pas',\r\n  WINAPI.Windows;\r\nbegin end.",
       "WINAPI.Windows"},
      {"program P; uses SysUtils, My.Units; begin end.", ""},
      {"program P; uses SysUtils; begin Writeln('uses System.SysUtils'); end.", ""},
      {"program P; {uses System.SysUtils} (* uses Vcl.Forms *) // uses Data.DB\nuses X; begin end.", ""},
      {"program P; uses SysUtils; var System.Classes: Integer; begin end.", ""},
      {"unit U; interface uses Vcl.Forms; implementation end.", "Vcl.Forms"},
  };
  for (const auto& [source, unit] : cases) EXPECT_EQ(FirstScopedRtlUnit(source), unit) << source;
}

TEST(ScopedRtl, FpcBefore33HasNone) {
  EXPECT_FALSE(FpcHasScopedRtl("3.2.2"));
  EXPECT_FALSE(FpcHasScopedRtl("3.0.4"));
  EXPECT_TRUE(FpcHasScopedRtl("3.3.1"));
  // The major number decides first: 4.0 passes although its minor number is below the 3 of 3.3.
  EXPECT_TRUE(FpcHasScopedRtl("4.0"));
  EXPECT_TRUE(FpcHasScopedRtl(""));  // not known: nothing said
  EXPECT_EQ(ScopedRtlNote("3.2.2", "System.SysUtils"),
            "fpc 3.2.2 has no dotted unit names in its RTL, so uses System.SysUtils fails: build with fpc 3.3 "
            "or later, or name the unit without its scope.");
}

}  // namespace
}  // namespace velmoran::readers
