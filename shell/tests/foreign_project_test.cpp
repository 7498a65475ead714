#include "shell/foreign_project.h"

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
constexpr std::string_view kCfg =
    "-$A8\r\n-$O+\r\n-cg\r\n-H+\r\n-W-\r\n-E\"bin\"\r\n-N\"dcu\"\r\n"
    "-U\"lib;..\\shared;C:\\Extra\"\r\n-I\"inc\"\r\n-DDEBUG;TRACE\r\n-w-UNSAFE_TYPE\r\n";

TEST(ForeignProject, DelphiDofAndCfg) {
  const ImportedProject both = MapDelphiProject(kDof, kCfg, "/p/q");
  const ProjectSettings& s = both.settings;
  EXPECT_EQ(s.unitDirectories, (List{"/p/q/lib", "/p/q/../shared", "C:\\Lib", "C:\\Extra"}));
  EXPECT_EQ(s.includeDirectories, (List{"/p/q/lib", "/p/q/../shared", "C:\\Lib", "/p/q/inc"}));
  EXPECT_TRUE(s.options[Option::Hints]);  // the .cfg comes last
  EXPECT_FALSE(s.options[Option::Warnings]);
  EXPECT_TRUE(s.options[Option::Gui]);
  EXPECT_FALSE(s.options[Option::Console]);
  EXPECT_TRUE(s.options[Option::DetailedMapFile]);
  EXPECT_EQ(both.unmapped,
            (List{"search folder $(DELPHI)\\Source", "Directories/OutputDir=bin",
                  "Directories/UnitOutputDir=dcu", "Directories/Conditionals=DEBUG;TRACE", "Parameters/RunParams=-v",
                  "Compiler/O=1", "Compiler/D=1", "-$A8", "-$O+", "-E\"bin\"", "-N\"dcu\"", "-DDEBUG;TRACE",
                  "-w-UNSAFE_TYPE"}));

  const ImportedProject dofOnly = MapDelphiProject(kDof, std::nullopt, "/p/q");
  EXPECT_FALSE(dofOnly.settings.options[Option::Hints]);
  const ImportedProject cfgOnly = MapDelphiProject(std::nullopt, "-cc\n\n  -B  \n", "/p");
  EXPECT_TRUE(cfgOnly.settings.options[Option::Console]);
  EXPECT_TRUE(cfgOnly.settings.options[Option::BuildAll]);
  EXPECT_TRUE(cfgOnly.unmapped.empty());
}

TEST(ForeignProject, LazarusOptions) {
  LazarusOptions o;
  o.otherUnitFiles = "units;../shared;/abs;;$(LazarusDir)/lcl";
  o.includeFiles = "inc;$(ProjOutDir)";
  o.customOptions = "-dGREETING\n-vh";
  o.graphicApplication = "True";
  o.targetFilename = "bin/hello";
  o.syntaxMode = "Delphi";
  o.others = {"build mode Release"};
  const ImportedProject imported = MapLazarusOptions(o, "/p/q");
  EXPECT_EQ(imported.settings.unitDirectories, (List{"/p/q/units", "/p/q/../shared", "/abs"}));
  EXPECT_EQ(imported.settings.includeDirectories, (List{"/p/q/inc"}));
  EXPECT_EQ(imported.settings.additionalFlags, "-dGREETING -vh");
  EXPECT_TRUE(imported.settings.options[Option::Gui]);
  // The syntax mode has its place on the Build page now.
  EXPECT_EQ(imported.unmapped, (List{"unit folder $(LazarusDir)/lcl", "include folder $(ProjOutDir)",
                                     "target file name bin/hello", "build mode Release"}));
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
  o.syntaxMode = "ISO";
  o.optimizationLevel = "9";
  o.unitOutputDirectory = "lib/$(TargetCPU)";
  imported = MapLazarusOptions(o, "/p");
  EXPECT_EQ(imported.settings.build, compose::ProjectSettings{});
  EXPECT_EQ(imported.unmapped, (List{"unit output folder lib/$(TargetCPU)", "syntax mode ISO", "optimization level 9"}));
}

TEST(ForeignProject, FoldersResolveAgainstTheFilesFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"units", "/p/units"}, {" ./units ", "/p/units"}, {".", "/p"},          {"..\\lib", "/p/../lib"},
      {"/abs", "/abs"},      {"C:\\Lib", "C:\\Lib"},    {"\\\\server\\x", "\\\\server\\x"}, {"", ""},
  };
  for (const auto& [entry, resolved] : cases) EXPECT_EQ(ResolveForeignFolder(entry, "/p"), resolved) << entry;
}

}  // namespace
}  // namespace velmoran::shell
