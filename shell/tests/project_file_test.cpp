#include "shell/project_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "shell/profile.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using compose::Option;
using compose::TargetButton;

// Every setting away from its default, and folder entries of every kind:
// inside the source's folder, the folder itself, a neighbour whose name
// only begins like it, relative, blank-edged, quoted, empty, and one that
// looks like our own marker.
ProjectSettings Changed(const std::string& folder) {
  ProjectSettings s;
  for (bool& option : s.options.options) option = !option;
  s.options.targets = {};
  s.options[TargetButton::Dll] = true;
  s.additionalFlags = " -dFOO  \"-dBAR\" ";
  s.unitDirectories = {folder + "/units", folder, folder + "x/lib", "rel/units", "  spaced  ", ""};
  s.includeDirectories = {"\"quoted\"", "$(SourceDir)/literal", "$$x", folder + "/inc/", "C:\\Inc"};
  s.runArguments = " --name \"a b\" ";
  s.build.syntaxMode = velmoran::compose::SyntaxMode::ObjFpc;
  s.build.defines = "A;B";
  s.build.debugInfo = velmoran::compose::DebugInfo::LineInfo;
  s.build.optimization = velmoran::compose::Optimization::Level3;
  s.build.outputDirectory = folder + "/bin";
  s.build.unitOutputDirectory = "units";
  s.build.libraryDirectories = "/opt/lib;../lib";
  s.lazarusBuilder = std::string(kBuildWithCompiler);
  s.buildMode = "Debug Linux";
  s.build.unitScopeNames = "System;Winapi";
  s.delphiConfiguration = "Release";
  s.delphiPlatform = "Win64";
  return s;
}

TEST(ProjectFile, PathIsTheSourceWithItsOwnExtension) {
  EXPECT_EQ(ProjectPathFor("/p/Hello.dpr"), "/p/Hello.velmoran");
  EXPECT_EQ(ProjectPathFor("/p/my.src/prog"), "/p/my.src/prog.velmoran");
}

TEST(ProjectFile, FoldersInsideTheSourceFolderAreStoredRelative) {
  struct Case {
    std::string entry, stored;
  };
  const Case cases[] = {
      {"/p/q/units", "$(SourceDir)/units"},
      {"/p/q", "$(SourceDir)"},
      {"/p/q/", "$(SourceDir)/"},
      {"/p/qx/units", "/p/qx/units"},  // a neighbour, not inside
      {"/p", "/p"},
      {"units", "units"},
      {"$(SourceDir)/a", "$$(SourceDir)/a"},
      {"$$a", "$$$a"},
      {"$a", "$a"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(StoreFolder(k.entry, "/p/q"), k.stored) << k.entry;
    EXPECT_EQ(RestoreFolder(k.stored, "/p/q"), k.entry) << k.entry;
  }
  // Moved with its source, an inside entry follows; an outside one stays.
  EXPECT_EQ(RestoreFolder(StoreFolder("/p/q/units", "/p/q"), "/new"), "/new/units");
  EXPECT_EQ(RestoreFolder(StoreFolder("/p/qx/units", "/p/q"), "/new"), "/p/qx/units");
}

TEST(ProjectFile, EverySettingRoundTripsAndFollowsAMovedSource) {
  const ProjectSettings changed = Changed("/p/q");
  const std::string text = WriteProject({}, changed, "/p/q/Hello.dpr", "x");
  EXPECT_TRUE(text.starts_with("[Velmoran]\r\nFormat=1\r\n[Options]\r\n")) << text;
  EXPECT_NE(text.find("Unit1=$(SourceDir)/units\r\n"), std::string::npos) << text;
  EXPECT_TRUE(SameSettings(ParseProject(text, "/p/q/Hello.dpr"), changed)) << text;
  EXPECT_FALSE(SameSettings(ProjectSettings{}, changed));
  // Rewriting the same settings changes no byte.
  EXPECT_EQ(WriteProject(text, changed, "/p/q/Hello.dpr", "x"), text);

  const ProjectSettings moved = ParseProject(text, "/new/Hello.dpr");
  EXPECT_EQ(moved.unitDirectories[0], "/new/units");
  EXPECT_EQ(moved.unitDirectories[1], "/new");
  EXPECT_EQ(moved.unitDirectories[2], "/p/qx/lib");
  EXPECT_EQ(moved.includeDirectories[3], "/new/inc/");
  // The build settings under their keys; the output folder moves with the source.
  EXPECT_NE(text.find("[Build]\r\nMODE=objfpc\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OUTDIR=$(SourceDir)/bin\r\n"), std::string::npos) << text;
  EXPECT_EQ(moved.build.outputDirectory, "/new/bin");
  EXPECT_EQ(moved.build.unitOutputDirectory, "units");
  EXPECT_EQ(moved.build.optimization, velmoran::compose::Optimization::Level3);
  EXPECT_NE(text.find("[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"), std::string::npos) << text;
}

TEST(ProjectFile, AbsentOrMalformedKeysKeepTheirDefaults) {
  const ProjectSettings parsed =
      ParseProject("[Options]\r\nHints=yes\r\nQuiet=1\r\nTarget=Nonsense\r\n[Directories]\r\nUnit2=b\r\n",
                   "/p/Hello.dpr");
  ProjectSettings expected;
  expected.options[Option::Quiet] = true;
  EXPECT_TRUE(SameSettings(parsed, expected));  // Unit2 without Unit1 starts no list
  EXPECT_TRUE(ParseProject("[options]\r\ntarget=program\r\n", "/p/H.dpr").options[TargetButton::Program]);
}

TEST(ProjectFile, HandWrittenFileKeepsWhatIsNotOursOnRewrite) {
  const std::string hand =
      "; kept by hand\n"
      "[Options]\n"
      "Hints=0\n"
      "Colour=blue\n"
      "[Directories]\n"
      "Unit1=one\n"
      "Unit2=two\n"
      "Unit3=three\n"
      "Note=see wiki\n"
      "[Team]\n"
      "Owner=ann\n";
  ProjectSettings settings = ParseProject(hand, "/p/Hello.dpr");
  EXPECT_FALSE(settings.options[Option::Hints]);
  ASSERT_EQ(settings.unitDirectories, (std::vector<std::string>{"one", "two", "three"}));
  settings.unitDirectories = {"two"};
  settings.options[Option::Hints] = true;
  const std::string rewritten = WriteProject(hand, settings, "/p/Hello.dpr", "x");
  for (const char* kept : {"; kept by hand\n", "Colour=blue\n", "Note=see wiki\n", "[Team]\nOwner=ann\n"})
    EXPECT_NE(rewritten.find(kept), std::string::npos) << kept << "\n" << rewritten;
  EXPECT_EQ(rewritten.find("Unit2"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("three"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("Hints=1\r\n"), std::string::npos) << rewritten;
  EXPECT_TRUE(SameSettings(ParseProject(rewritten, "/p/Hello.dpr"), settings));
}

// Rewrites of hand-edited files give exactly the bytes that writing one key
// after another gave: kept lines, line ends, quotes, duplicate sections and
// keys, gaps in a list, a byte-order mark and a last line without an end.
// Settings 0: the defaults; 1: Changed("/p"); 2: one unit folder.
TEST(ProjectFile, RewritesOfTrickyFilesKeepTheirBytes) {
  struct Case {
    std::string old;
    int settings;
    std::string written;
  };
  // clang-format off
  const Case cases[] = {
      {"; kept by hand\n[Options]\nHints=0\nColour=blue\n[Directories]\nUnit1=one\nUnit2=two\n"
      "Unit3=three\nNote=see wiki\n[Team]\nOwner=ann\n",
       0,
       "; kept by hand\n[Options]\nHints=1\r\nColour=blue\nBuildAll=0\r\nConsole=1\r\nGui=0\r\nWarnings=1\r\n"
      "Quiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\n"
      "I486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n[Directories]\n"
      "Note=see wiki\n[Team]\nOwner=ann\n[Velmoran]\r\nFormat=1\r\n[Run]\r\nArguments=\r\n[Build]\r\n"
      "MODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"; kept by hand\n[Options]\nHints=0\nColour=blue\n[Directories]\nUnit1=one\nUnit2=two\n"
      "Unit3=three\nNote=see wiki\n[Team]\nOwner=ann\n",
       1,
       "; kept by hand\n[Options]\nHints=0\nColour=blue\nBuildAll=1\r\nConsole=0\r\nGui=1\r\nWarnings=0\r\n"
      "Quiet=1\r\nDosFileNames=1\r\nDetailedMapFile=1\r\nObjectFile=1\r\nCppObjectFile=1\r\nI386=0\r\n"
      "I486=1\r\nPentium=1\r\nPentiumPro=1\r\nTarget=Dll\r\nAdditionalFlags=\" -dFOO  \"-dBAR\" \"\r\n"
      "[Directories]\nUnit1=$(SourceDir)/units\r\nUnit2=$(SourceDir)\r\nUnit3=/px/lib\r\n"
      "Note=see wiki\nUnit4=rel/units\r\nUnit5=\"  spaced  \"\r\nUnit6=\r\nInclude1=\"\"quoted\"\"\r\n"
      "Include2=$$(SourceDir)/literal\r\nInclude3=$$$x\r\nInclude4=$(SourceDir)/inc/\r\n"
      "Include5=C:\\Inc\r\n[Team]\nOwner=ann\n[Velmoran]\r\nFormat=1\r\n[Run]\r\nArguments=\" --name \"a b\" \"\r\n"
      "[Build]\r\nMODE=objfpc\r\nDEFINES=A;B\r\nDEBUG=lines\r\nOPTIMIZE=3\r\nOUTDIR=$(SourceDir)/bin\r\n"
      "UNITOUTDIR=units\r\nLIBDIRS=/opt/lib;../lib\r\nSCOPES=System;Winapi\r\n[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"
      "[Delphi]\r\nConfiguration=Release\r\nPlatform=Win64\r\n"},
      {"; kept by hand\n[Options]\nHints=0\nColour=blue\n[Directories]\nUnit1=one\nUnit2=two\n"
      "Unit3=three\nNote=see wiki\n[Team]\nOwner=ann\n",
       2,
       "; kept by hand\n[Options]\nHints=1\r\nColour=blue\nBuildAll=0\r\nConsole=1\r\nGui=0\r\nWarnings=1\r\n"
      "Quiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\n"
      "I486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n[Directories]\n"
      "Unit1=$(SourceDir)/a\r\nNote=see wiki\n[Team]\nOwner=ann\n[Velmoran]\r\nFormat=1\r\n[Run]\r\n"
      "Arguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\n"
      "LIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"[velmoran]\r\n format = 1 \r\n[options]\r\nhints = '1'\r\nQUIET=0\r\n\r\n\t\r\n[directories]\r\n"
      "  unit1 = \"/p/a\"\r\nunit2=/p/b",
       0,
       "[velmoran]\r\n format = 1 \r\n[options]\r\nhints = '1'\r\nQUIET=0\r\nBuildAll=0\r\nConsole=1\r\n"
      "Gui=0\r\nWarnings=1\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\n"
      "I386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n\r\n\t\r\n[directories]\r\n"
      "[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\n"
      "LIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"[velmoran]\r\n format = 1 \r\n[options]\r\nhints = '1'\r\nQUIET=0\r\n\r\n\t\r\n[directories]\r\n"
      "  unit1 = \"/p/a\"\r\nunit2=/p/b",
       1,
       "[velmoran]\r\n format = 1 \r\n[options]\r\nHints=0\r\nQuiet=1\r\nBuildAll=1\r\nConsole=0\r\n"
      "Gui=1\r\nWarnings=0\r\nDosFileNames=1\r\nDetailedMapFile=1\r\nObjectFile=1\r\nCppObjectFile=1\r\n"
      "I386=0\r\nI486=1\r\nPentium=1\r\nPentiumPro=1\r\nTarget=Dll\r\nAdditionalFlags=\" -dFOO  \"-dBAR\" \"\r\n"
      "\r\n\t\r\n[directories]\r\nUnit1=$(SourceDir)/units\r\nUnit2=$(SourceDir)\r\nUnit3=/px/lib\r\n"
      "Unit4=rel/units\r\nUnit5=\"  spaced  \"\r\nUnit6=\r\nInclude1=\"\"quoted\"\"\r\nInclude2=$$(SourceDir)/literal\r\n"
      "Include3=$$$x\r\nInclude4=$(SourceDir)/inc/\r\nInclude5=C:\\Inc\r\n[Run]\r\nArguments=\" --name \"a b\" \"\r\n"
      "[Build]\r\nMODE=objfpc\r\nDEFINES=A;B\r\nDEBUG=lines\r\nOPTIMIZE=3\r\nOUTDIR=$(SourceDir)/bin\r\n"
      "UNITOUTDIR=units\r\nLIBDIRS=/opt/lib;../lib\r\nSCOPES=System;Winapi\r\n[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"
      "[Delphi]\r\nConfiguration=Release\r\nPlatform=Win64\r\n"},
      {"[velmoran]\r\n format = 1 \r\n[options]\r\nhints = '1'\r\nQUIET=0\r\n\r\n\t\r\n[directories]\r\n"
      "  unit1 = \"/p/a\"\r\nunit2=/p/b",
       2,
       "[velmoran]\r\n format = 1 \r\n[options]\r\nhints = '1'\r\nQUIET=0\r\nBuildAll=0\r\nConsole=1\r\n"
      "Gui=0\r\nWarnings=1\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\n"
      "I386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n\r\n\t\r\n[directories]\r\n"
      "Unit1=$(SourceDir)/a\r\n[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\n"
      "OUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"\xEF""\xBB""\xBF""[Directories]\rUnit1=x\rUnit1=dup\rUnit2=y\rUnit3=z\rUnit5=gap\r[Directories]\rUnit4=second\r[Options]\r;Hints=1\rHints",
       0,
       "\xEF""\xBB""\xBF""[Directories]\rUnit1=dup\rUnit5=gap\r[Directories]\rUnit4=second\r[Options]\r;Hints=1\rHints\r\n"
      "BuildAll=0\r\nConsole=1\r\nGui=0\r\nHints=1\r\nWarnings=1\r\nQuiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\n"
      "ObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\n"
      "AdditionalFlags=\r\n[Velmoran]\r\nFormat=1\r\n[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\n"
      "DEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"\xEF""\xBB""\xBF""[Directories]\rUnit1=x\rUnit1=dup\rUnit2=y\rUnit3=z\rUnit5=gap\r[Directories]\rUnit4=second\r[Options]\r;Hints=1\rHints",
       1,
       "\xEF""\xBB""\xBF""[Directories]\rUnit1=$(SourceDir)/units\r\nUnit1=dup\rUnit2=$(SourceDir)\r\n"
      "Unit3=/px/lib\r\nUnit5=\"  spaced  \"\r\nUnit4=rel/units\r\nUnit6=\r\nInclude1=\"\"quoted\"\"\r\n"
      "Include2=$$(SourceDir)/literal\r\nInclude3=$$$x\r\nInclude4=$(SourceDir)/inc/\r\n"
      "Include5=C:\\Inc\r\n[Directories]\rUnit4=second\r[Options]\r;Hints=1\rHints\r\nBuildAll=1\r\n"
      "Console=0\r\nGui=1\r\nHints=0\r\nWarnings=0\r\nQuiet=1\r\nDosFileNames=1\r\nDetailedMapFile=1\r\n"
      "ObjectFile=1\r\nCppObjectFile=1\r\nI386=0\r\nI486=1\r\nPentium=1\r\nPentiumPro=1\r\nTarget=Dll\r\n"
      "AdditionalFlags=\" -dFOO  \"-dBAR\" \"\r\n[Velmoran]\r\nFormat=1\r\n[Run]\r\nArguments=\" --name \"a b\" \"\r\n"
      "[Build]\r\nMODE=objfpc\r\nDEFINES=A;B\r\nDEBUG=lines\r\nOPTIMIZE=3\r\nOUTDIR=$(SourceDir)/bin\r\n"
      "UNITOUTDIR=units\r\nLIBDIRS=/opt/lib;../lib\r\nSCOPES=System;Winapi\r\n[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"
      "[Delphi]\r\nConfiguration=Release\r\nPlatform=Win64\r\n"},
      {"\xEF""\xBB""\xBF""[Directories]\rUnit1=x\rUnit1=dup\rUnit2=y\rUnit3=z\rUnit5=gap\r[Directories]\rUnit4=second\r[Options]\r;Hints=1\rHints",
       2,
       "\xEF""\xBB""\xBF""[Directories]\rUnit1=$(SourceDir)/a\r\nUnit1=dup\rUnit5=gap\r[Directories]\rUnit4=second\r[Options]\r;Hints=1\rHints\r\n"
      "BuildAll=0\r\nConsole=1\r\nGui=0\r\nHints=1\r\nWarnings=1\r\nQuiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\n"
      "ObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\n"
      "AdditionalFlags=\r\n[Velmoran]\r\nFormat=1\r\n[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\n"
      "DEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"[Team]\r\nOwner=ann\r\n   ",
       0,
       "[Team]\r\nOwner=ann\r\n   \r\n[Velmoran]\r\nFormat=1\r\n[Options]\r\nBuildAll=0\r\nConsole=1\r\n"
      "Gui=0\r\nHints=1\r\nWarnings=1\r\nQuiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\n"
      "CppObjectFile=0\r\nI386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n"
      "[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\n"
      "LIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"[Team]\r\nOwner=ann\r\n   ",
       1,
       "[Team]\r\nOwner=ann\r\n   \r\n[Velmoran]\r\nFormat=1\r\n[Options]\r\nBuildAll=1\r\nConsole=0\r\n"
      "Gui=1\r\nHints=0\r\nWarnings=0\r\nQuiet=1\r\nDosFileNames=1\r\nDetailedMapFile=1\r\nObjectFile=1\r\n"
      "CppObjectFile=1\r\nI386=0\r\nI486=1\r\nPentium=1\r\nPentiumPro=1\r\nTarget=Dll\r\nAdditionalFlags=\" -dFOO  \"-dBAR\" \"\r\n"
      "[Directories]\r\nUnit1=$(SourceDir)/units\r\nUnit2=$(SourceDir)\r\nUnit3=/px/lib\r\n"
      "Unit4=rel/units\r\nUnit5=\"  spaced  \"\r\nUnit6=\r\nInclude1=\"\"quoted\"\"\r\nInclude2=$$(SourceDir)/literal\r\n"
      "Include3=$$$x\r\nInclude4=$(SourceDir)/inc/\r\nInclude5=C:\\Inc\r\n[Run]\r\nArguments=\" --name \"a b\" \"\r\n"
      "[Build]\r\nMODE=objfpc\r\nDEFINES=A;B\r\nDEBUG=lines\r\nOPTIMIZE=3\r\nOUTDIR=$(SourceDir)/bin\r\n"
      "UNITOUTDIR=units\r\nLIBDIRS=/opt/lib;../lib\r\nSCOPES=System;Winapi\r\n[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"
      "[Delphi]\r\nConfiguration=Release\r\nPlatform=Win64\r\n"},
      {"[Team]\r\nOwner=ann\r\n   ",
       2,
       "[Team]\r\nOwner=ann\r\n   \r\n[Velmoran]\r\nFormat=1\r\n[Options]\r\nBuildAll=0\r\nConsole=1\r\n"
      "Gui=0\r\nHints=1\r\nWarnings=1\r\nQuiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\n"
      "CppObjectFile=0\r\nI386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n"
      "[Directories]\r\nUnit1=$(SourceDir)/a\r\n[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\n"
      "DEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"",
       0,
       "[Velmoran]\r\nFormat=1\r\n[Options]\r\nBuildAll=0\r\nConsole=1\r\nGui=0\r\nHints=1\r\nWarnings=1\r\n"
      "Quiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\n"
      "I486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n[Run]\r\nArguments=\r\n"
      "[Build]\r\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"",
       1,
       "[Velmoran]\r\nFormat=1\r\n[Options]\r\nBuildAll=1\r\nConsole=0\r\nGui=1\r\nHints=0\r\nWarnings=0\r\n"
      "Quiet=1\r\nDosFileNames=1\r\nDetailedMapFile=1\r\nObjectFile=1\r\nCppObjectFile=1\r\nI386=0\r\n"
      "I486=1\r\nPentium=1\r\nPentiumPro=1\r\nTarget=Dll\r\nAdditionalFlags=\" -dFOO  \"-dBAR\" \"\r\n"
      "[Directories]\r\nUnit1=$(SourceDir)/units\r\nUnit2=$(SourceDir)\r\nUnit3=/px/lib\r\n"
      "Unit4=rel/units\r\nUnit5=\"  spaced  \"\r\nUnit6=\r\nInclude1=\"\"quoted\"\"\r\nInclude2=$$(SourceDir)/literal\r\n"
      "Include3=$$$x\r\nInclude4=$(SourceDir)/inc/\r\nInclude5=C:\\Inc\r\n[Run]\r\nArguments=\" --name \"a b\" \"\r\n"
      "[Build]\r\nMODE=objfpc\r\nDEFINES=A;B\r\nDEBUG=lines\r\nOPTIMIZE=3\r\nOUTDIR=$(SourceDir)/bin\r\n"
      "UNITOUTDIR=units\r\nLIBDIRS=/opt/lib;../lib\r\nSCOPES=System;Winapi\r\n[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"
      "[Delphi]\r\nConfiguration=Release\r\nPlatform=Win64\r\n"},
      {"",
       2,
       "[Velmoran]\r\nFormat=1\r\n[Options]\r\nBuildAll=0\r\nConsole=1\r\nGui=0\r\nHints=1\r\nWarnings=1\r\n"
      "Quiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\n"
      "I486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n[Directories]\r\n"
      "Unit1=$(SourceDir)/a\r\n[Run]\r\nArguments=\r\n[Build]\r\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\n"
      "OUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n"
      "[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"[Run]\nArguments=x\n\n[Directories]\nInclude1=i\nUnit1=a\nUnit2=b\n\n\n[Build]\nMODE=objfpc\n"
      "[Directories2]\nUnit9=q",
       0,
       "[Run]\nArguments=\r\n\n[Directories]\n\n\n[Build]\nMODE=\r\nDEFINES=\r\nDEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\n"
      "UNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Directories2]\nUnit9=q\r\n[Velmoran]\r\nFormat=1\r\n[Options]\r\n"
      "BuildAll=0\r\nConsole=1\r\nGui=0\r\nHints=1\r\nWarnings=1\r\nQuiet=0\r\nDosFileNames=0\r\nDetailedMapFile=0\r\n"
      "ObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\nI486=0\r\nPentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\n"
      "AdditionalFlags=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
      {"[Run]\nArguments=x\n\n[Directories]\nInclude1=i\nUnit1=a\nUnit2=b\n\n\n[Build]\nMODE=objfpc\n"
      "[Directories2]\nUnit9=q",
       1,
       "[Run]\nArguments=\" --name \"a b\" \"\r\n\n[Directories]\nInclude1=\"\"quoted\"\"\r\nUnit1=$(SourceDir)/units\r\n"
      "Unit2=$(SourceDir)\r\nUnit3=/px/lib\r\nUnit4=rel/units\r\nUnit5=\"  spaced  \"\r\nUnit6=\r\n"
      "Include2=$$(SourceDir)/literal\r\nInclude3=$$$x\r\nInclude4=$(SourceDir)/inc/\r\n"
      "Include5=C:\\Inc\r\n\n\n[Build]\nMODE=objfpc\nDEFINES=A;B\r\nDEBUG=lines\r\nOPTIMIZE=3\r\nOUTDIR=$(SourceDir)/bin\r\n"
      "UNITOUTDIR=units\r\nLIBDIRS=/opt/lib;../lib\r\nSCOPES=System;Winapi\r\n[Directories2]\nUnit9=q\r\n[Velmoran]\r\n"
      "Format=1\r\n[Options]\r\nBuildAll=1\r\nConsole=0\r\nGui=1\r\nHints=0\r\nWarnings=0\r\nQuiet=1\r\n"
      "DosFileNames=1\r\nDetailedMapFile=1\r\nObjectFile=1\r\nCppObjectFile=1\r\nI386=0\r\nI486=1\r\n"
      "Pentium=1\r\nPentiumPro=1\r\nTarget=Dll\r\nAdditionalFlags=\" -dFOO  \"-dBAR\" \"\r\n[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"
      "[Delphi]\r\nConfiguration=Release\r\nPlatform=Win64\r\n"},
      {"[Run]\nArguments=x\n\n[Directories]\nInclude1=i\nUnit1=a\nUnit2=b\n\n\n[Build]\nMODE=objfpc\n"
      "[Directories2]\nUnit9=q",
       2,
       "[Run]\nArguments=\r\n\n[Directories]\nUnit1=$(SourceDir)/a\r\n\n\n[Build]\nMODE=\r\nDEFINES=\r\n"
      "DEBUG=\r\nOPTIMIZE=\r\nOUTDIR=\r\nUNITOUTDIR=\r\nLIBDIRS=\r\nSCOPES=\r\n[Directories2]\nUnit9=q\r\n[Velmoran]\r\n"
      "Format=1\r\n[Options]\r\nBuildAll=0\r\nConsole=1\r\nGui=0\r\nHints=1\r\nWarnings=1\r\nQuiet=0\r\n"
      "DosFileNames=0\r\nDetailedMapFile=0\r\nObjectFile=0\r\nCppObjectFile=0\r\nI386=1\r\nI486=0\r\n"
      "Pentium=0\r\nPentiumPro=0\r\nTarget=Unit\r\nAdditionalFlags=\r\n[Lazarus]\r\nBuilder=\r\nBuildMode=\r\n[Delphi]\r\nConfiguration=\r\nPlatform=\r\n"},
  };
  // clang-format on
  ProjectSettings settings[3];
  settings[1] = Changed("/p");
  settings[2].unitDirectories = {"/p/a"};
  for (const Case& k : cases) {
    const std::string written = WriteProject(k.old, settings[k.settings], "/p/Main.dpr", "x");
    EXPECT_EQ(written, k.written) << "settings " << k.settings << " on:\n" << k.old;
  }
}

TEST(ProjectFile, ValueWithALineEndIsRefused) {
  ProjectSettings settings;
  settings.additionalFlags = "-a\n[Options]";
  testing::ExpectThrowWithMessage<InOutError>(
      [&] { WriteProject({}, settings, "/p/H.dpr", "/p/H.velmoran"); },
      "Unable to write to /p/H.velmoran");
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ProjectFileDiskTest : public testing::TempDirTest {
 protected:
  std::string Folder() const {
    const std::string path = Path("");
    return path.substr(0, path.size() - 1);
  }
};

TEST_F(ProjectFileDiskTest, SavesLoadsAndKeepsForeignLines) {
  const std::string source = Write("Hello.dpr", "program Hello; begin end.\n");
  EXPECT_FALSE(LoadProject(source).found);
  Write("Hello.velmoran", "[Team]\r\nOwner=ann\r\n");
  const ProjectSettings changed = Changed(Folder());
  SaveProject(source, changed, false);
  const std::string text = Read(Path("Hello.velmoran"));
  EXPECT_TRUE(text.starts_with("[Team]\r\nOwner=ann\r\n")) << text;
  const ProjectLoad load = LoadProject(source);
  EXPECT_TRUE(load.found);
  EXPECT_TRUE(load.note.empty());
  EXPECT_TRUE(SameSettings(load.settings, Changed(Folder())));
}

// A damaged project file gives the defaults and one line saying why.
TEST_F(ProjectFileDiskTest, DamagedFilesGiveDefaultsAndANote) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
    bool replace;
  };
  const Case cases[] = {
      {"binary junk",
       [](const std::string& p) {
         std::string junk = "[Options]\r\nHints=0\r\n";
         for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
         WriteBytes(p, junk);
       },
       "holds binary data, not settings", true},
      {"20 MB",
       [](const std::string& p) { WriteBytes(p, "[Options]\r\nHints=0\r\n" + std::string(20 << 20, ' ')); },
       "is larger than 16 MiB", true},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "is not a regular file",
       false},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, "is not a regular file",
       false},
  };
  for (const Case& k : cases) {
    testing::TempDir dir;
    const std::string source = dir.Write("Hello.dpr", "");
    const std::string project = dir.Path("Hello.velmoran");
    k.make(project);
    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.found) << k.name;
    EXPECT_TRUE(SameSettings(load.settings, ProjectSettings{})) << k.name;
    EXPECT_EQ(load.note.find('\n'), std::string::npos) << k.name;
    EXPECT_TRUE(load.note.starts_with("Project file " + project + " " + k.reason)) << k.name << ": " << load.note;
    EXPECT_TRUE(load.note.ends_with(": the default settings are used.")) << load.note;
    EXPECT_EQ(load.replace, k.replace) << k.name;
    if (k.replace) {
      // The next write replaces the damaged file with a whole new one, and
      // keeps the damaged one beside it first.
      const std::string damaged = testing::TempDir::Read(project);
      SaveProject(source, Changed(dir.Path()), true);
      const ProjectLoad again = LoadProject(source);
      EXPECT_TRUE(again.note.empty()) << k.name;
      EXPECT_TRUE(SameSettings(again.settings, Changed(dir.Path()))) << k.name;
      EXPECT_TRUE(testing::TempDir::Read(dir.Path("Hello.velmoran.bak")) == damaged) << k.name;
    } else {
      testing::ExpectThrowWithMessage<InOutError>([&] { SaveProject(source, ProjectSettings{}, false); },
                                                  "Unable to write to " + project);
    }
  }
  if (::geteuid() != 0) {
    const std::string source = Write("Locked.dpr", "");
    const std::string project = Write("Locked.velmoran", "[Options]\r\nHints=0\r\n");
    ASSERT_EQ(::chmod(project.c_str(), 0), 0);
    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.note.starts_with("Project file " + project + " cannot be read (")) << load.note;
    EXPECT_TRUE(SameSettings(load.settings, ProjectSettings{}));
  }
}

// The entries of a folder.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What a path holds now: its bytes, owner and mode, or that it is absent.
std::string Snapshot(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "absent";
  return std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " " + testing::TempDir::Read(path);
}

// Runs `act` in a child as the unprivileged user 65534 and hands back what
// it returns.
std::string AsOtherUser(const std::function<std::string()>& act) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string result = act();
    (void)!::write(pipe[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return result;
}

// A project file that is a symbolic link is never written through: a
// hostile folder could point it at a file a shell reads (a new one or an
// existing one), or at a file of someone else's. One that leads to a file
// of the folder is read; one that leads anywhere else is not. Either way
// the settings stay for the session only, the write says why, and nothing
// is made in the folder or where the link leads.
TEST_F(ProjectFileDiskTest, ALinkIsNeverWrittenThrough) {
  testing::TempDir elsewhere;
  std::filesystem::create_directory(elsewhere.Path("profile.d"));
  const std::string away = std::filesystem::path(elsewhere.Path()).filename();
  struct Case {
    const char* name;
    std::string linkTo;  // the link's text
    std::string target;  // where it leads, to be left as it is
    bool read;
    bool otherUser = false;  // the folder and the link are another user's
  };
  const std::string script = elsewhere.Write("victim.sh", "echo kept\n", 0666);
  const Case cases[] = {
      {"dangling, to a new file", elsewhere.Path("profile.d/velmoran.sh"), elsewhere.Path("profile.d/velmoran.sh"),
       false},
      {"to an existing file", script, script, false},
      {"relative, out of the folder", "../" + away + "/victim.sh", script, false},
      {"into a folder linked from here", "sub/victim.sh", script, false},
      {"to itself", "Hello.velmoran", "", false},
      {"to a file of the folder", "shared.velmoran", Path("shared.velmoran"), true},
      {"planted by another user", script, script, false, true},
  };
  Write("shared.velmoran", "[Options]\r\nHints=0\r\n");
  std::filesystem::create_directory_symlink(elsewhere.Path(), Path("sub"));
  const std::string source = Write("Hello.dpr", "");
  const std::string project = Path("Hello.velmoran");
  for (const Case& k : cases) {
    if (k.otherUser && ::geteuid() != 0) {
      std::cout << "[ SKIPPED ] " << k.name << ": needs root to act as another user\n";
      continue;
    }
    ASSERT_EQ(::symlink(k.linkTo.c_str(), project.c_str()), 0) << k.name;
    if (k.otherUser) {
      ASSERT_EQ(::lchown(project.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(Folder().c_str(), 65534, 65534), 0);
    }
    const std::vector<std::string> before = Entries(Folder());
    const std::string targetBefore = k.target.empty() ? "" : Snapshot(k.target);

    const ProjectLoad load = LoadProject(source);
    EXPECT_TRUE(load.sessionOnly) << k.name;
    EXPECT_EQ(load.found, k.read) << k.name;
    EXPECT_EQ(load.settings.options[Option::Hints], !k.read) << k.name;
    EXPECT_EQ(load.note.find('\n'), std::string::npos) << k.name;
    EXPECT_NE(load.note.find("symbolic link"), std::string::npos) << k.name << ": " << load.note;
    EXPECT_NE(load.note.find(k.read ? "its settings are used" : "is ignored"), std::string::npos) << load.note;
    EXPECT_NE(load.note.find("for this session only"), std::string::npos) << load.note;

    for (const bool replace : {false, true}) {
      EXPECT_EQ(StoreProject(source, Changed(Folder()), replace),
                "The settings could not be stored in " + project +
                    " (it is a symbolic link): they are kept for this session only.")
          << k.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(project)) << k.name;
    if (!k.target.empty()) {
      EXPECT_EQ(Snapshot(k.target), targetBefore) << k.name;
    }
    EXPECT_EQ(Entries(Folder()), before) << k.name;
    EXPECT_EQ(Entries(elsewhere.Path("profile.d")), std::vector<std::string>{}) << k.name;
    std::filesystem::remove(project);
    if (k.otherUser) ::chown(Folder().c_str(), 0, 0);
  }
  EXPECT_EQ(Read(Path("shared.velmoran")), "[Options]\r\nHints=0\r\n");
}

// A project file that cannot be written holds nothing up: the write says
// why in one line, and what is there stays as it was.
TEST_F(ProjectFileDiskTest, AFileThatCannotBeWrittenGivesTheReason) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
    bool otherUser = false;  // root writes into any folder
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "it is not a regular file"},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, "it is a folder"},
      {"a read-only file",
       [](const std::string& p) {
         WriteBytes(p, "[Options]\r\n");
         ::chmod(p.c_str(), 0444);
       },
       "it is read-only"},
      {"in a read-only folder",
       [](const std::string& p) {
         const std::string folder = std::filesystem::path(p).parent_path();
         ::chown(folder.c_str(), 65534, 65534);
         ::chmod(folder.c_str(), 0555);
       },
       "its folder is read-only", true},
  };
  for (const Case& k : cases) {
    if (k.otherUser && ::geteuid() != 0) {
      std::cout << "[ SKIPPED ] " << k.name << ": needs root to act as another user\n";
      continue;
    }
    testing::TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string source = dir.Write("Hello.dpr", "");
    const std::string project = dir.Path("Hello.velmoran");
    k.make(project);
    const std::vector<std::string> before = Entries(dir.Path());
    const auto store = [&] { return StoreProject(source, Changed(dir.Path()), false); };
    EXPECT_EQ(k.otherUser ? AsOtherUser(store) : store(),
              "The settings could not be stored in " + project + " (" + k.why +
                  "): they are kept for this session only.")
        << k.name;
    EXPECT_EQ(Entries(dir.Path()), before) << k.name;
  }
}

// A project file with another name elsewhere (a hard link) is parted from
// it: the other name keeps what it had.
TEST_F(ProjectFileDiskTest, AHardLinkElsewhereIsLeftAsItWas) {
  testing::TempDir elsewhere;
  const std::string other = elsewhere.Write("other.velmoran", "[Options]\r\nHints=0\r\n");
  const std::string source = Write("Hello.dpr", "");
  std::filesystem::create_hard_link(other, Path("Hello.velmoran"));
  EXPECT_EQ(StoreProject(source, Changed(Folder()), false), "");
  EXPECT_EQ(Read(other), "[Options]\r\nHints=0\r\n");
  EXPECT_EQ(std::filesystem::hard_link_count(Path("Hello.velmoran")), 1u);
  EXPECT_TRUE(SameSettings(LoadProject(source).settings, Changed(Folder())));
}

// The copy of a damaged file is made in the folder too: a link by its name
// is replaced, not followed.
TEST_F(ProjectFileDiskTest, TheDamagedFilesCopyIsNotWrittenThroughALink) {
  testing::TempDir elsewhere;
  const std::string victim = elsewhere.Write("victim", "kept");
  const std::string source = Write("Hello.dpr", "");
  Write("Hello.velmoran", std::string("junk\0junk", 9));
  std::filesystem::create_symlink(victim, Path("Hello.velmoran.bak"));
  const ProjectLoad load = LoadProject(source);
  ASSERT_TRUE(load.replace);
  EXPECT_EQ(StoreProject(source, Changed(Folder()), true), "");
  EXPECT_EQ(Read(victim), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(Path("Hello.velmoran.bak")));
  EXPECT_EQ(Read(Path("Hello.velmoran.bak")), std::string("junk\0junk", 9));
  EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"Hello.dpr", "Hello.velmoran", "Hello.velmoran.bak"}));
}

}  // namespace
}  // namespace velmoran::shell
