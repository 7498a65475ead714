/*
 * Checks that project settings survive being stored as INI-style text next to a program source.
 * The path runs one way through WriteProject, which merges settings into the old text of the file,
 * and back through ParseProject; both take the source path, because folders inside the source
 * folder are stored relative to it with StoreFolder and resolved with RestoreFolder. Most tests
 * work on strings alone, while the last one goes through SaveProject and LoadProject on real
 * files. Changed, from the fixture, supplies settings that differ from the defaults for a given
 * source folder, so that folder has to match the one in the source path.
 */
#include "shell/project_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "base/errors.h"
#include "shell/profile.h"
#include "shell/tests/project_file_fixture.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using compose::Option;
using compose::TargetButton;
using tests::Changed;
using tests::ProjectFileDiskTest;
using tests::WriteBytes;

// The project file sits in the same folder as the source, so its path can be worked out from the
// source path alone.
TEST(ProjectFile, PathIsTheSourceWithItsOwnExtension) {
  EXPECT_EQ(ProjectPathFor("/p/Hello.dpr"), "/p/Hello.velmoran");
  // The dot here belongs to the folder my.src, not to the file name. The extension must be looked
  // for after the last slash, or the result would be /p/my.velmoran, and a name without an
  // extension simply gains one.
  EXPECT_EQ(ProjectPathFor("/p/my.src/prog"), "/p/my.src/prog.velmoran");
}

// StoreFolder and RestoreFolder have to be exact inverses for one source folder, including for
// entries whose own text looks like the stored marker.
TEST(ProjectFile, FoldersInsideTheSourceFolderAreStoredRelative) {
  struct Case {
    // The entry is the folder as the settings hold it, and stored is the text that goes into the
    // file.
    std::string entry, stored;
  };
  // Entries within /p/q swap that prefix for $(SourceDir), and a trailing slash survives. An entry
  // that itself begins with $(SourceDir) or $$ gets one more dollar in front, so $$a is stored as
  // $$$a and reading takes one dollar off again. A single dollar before other text, as in $a, is
  // not ambiguous and stays as it is. Parent folders and relative entries are also left alone.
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
    // The entry is streamed into the message because a failure inside the loop would not otherwise
    // tell which case broke.
    EXPECT_EQ(StoreFolder(k.entry, "/p/q"), k.stored) << k.entry;
    // The reverse direction catches an escape that is written but not removed, or one that is
    // removed from text that never had it.
    EXPECT_EQ(RestoreFolder(k.stored, "/p/q"), k.entry) << k.entry;
  }
  // Moved with its source, an inside entry follows; an outside one stays.
  EXPECT_EQ(RestoreFolder(StoreFolder("/p/q/units", "/p/q"), "/new"), "/new/units");
  // The common text /p/q is not enough to count as inside: the prefix must end at a slash or at
  // the end of the entry, so /p/qx/units remains absolute and ignores the move.
  EXPECT_EQ(RestoreFolder(StoreFolder("/p/qx/units", "/p/q"), "/new"), "/p/qx/units");
}

// Writes changed settings from nothing, reads them back under the same source path, then reads the
// same text under another path to see which folders move.
TEST(ProjectFile, EverySettingRoundTripsAndFollowsAMovedSource) {
  const ProjectSettings changed = Changed("/p/q");
  // The empty first argument means there is no earlier file to merge with. The last argument is
  // the file name used in the error message, so any text will do where the write succeeds.
  const std::string text = WriteProject({}, changed, "/p/q/Hello.dpr", "x");
  // With no old text the sections come out in a fixed order, the format header first, and each
  // line ends in CR LF.
  EXPECT_TRUE(text.starts_with("[Velmoran]\r\nFormat=1\r\n[Options]\r\n")) << text;
  EXPECT_NE(text.find("Unit1=$(SourceDir)/units\r\n"), std::string::npos) << text;
  // The source path given here must be in the folder used for writing, otherwise $(SourceDir)
  // would resolve to other folders and the comparison would fail.
  EXPECT_TRUE(SameSettings(ParseProject(text, "/p/q/Hello.dpr"), changed)) << text;
  // Guards the round trip above: if the changed settings equalled the defaults, a writer that lost
  // them could still pass.
  EXPECT_FALSE(SameSettings(ProjectSettings{}, changed));
  // Rewriting the same settings changes no byte.
  EXPECT_EQ(WriteProject(text, changed, "/p/q/Hello.dpr", "x"), text);

  // Only the source path differs from the earlier parse, so any difference in the folders comes
  // from resolving $(SourceDir).
  const ProjectSettings moved = ParseProject(text, "/new/Hello.dpr");
  // Keys in the file count from 1 and the vector from 0, so element 0 is Unit1. It was /p/q/units,
  // was stored as $(SourceDir)/units, and now resolves to /new/units.
  EXPECT_EQ(moved.unitDirectories[0], "/new/units");
  // The source folder itself is stored as the bare marker, which must resolve without a trailing
  // slash.
  EXPECT_EQ(moved.unitDirectories[1], "/new");
  // This folder lies beside /p/q, not in it, so it was stored as an absolute path and does not
  // move.
  EXPECT_EQ(moved.unitDirectories[2], "/p/qx/lib");
  // The trailing slash of the entry has to come through both the storing and the move.
  EXPECT_EQ(moved.includeDirectories[3], "/new/inc/");
  // The build settings under their keys; the output folder moves with the source.
  EXPECT_NE(text.find("[Build]\r\nMODE=objfpc\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OUTDIR=$(SourceDir)/bin\r\n"), std::string::npos) << text;
  EXPECT_EQ(moved.build.outputDirectory, "/new/bin");
  // A relative folder is stored as written and read back as written; it is not joined to the
  // source folder at this stage.
  EXPECT_EQ(moved.build.unitOutputDirectory, "units");
  EXPECT_EQ(moved.build.optimization, velmoran::compose::Optimization::Level3);
  // The space inside Debug Linux needs no quotes. In the expected bytes further down, quotes
  // appear around values that begin or end with a space or a quote.
  EXPECT_NE(text.find("[Lazarus]\r\nBuilder=compiler\r\nBuildMode=Debug Linux\r\n"), std::string::npos) << text;
}

// Reading is tolerant: a bad value costs that one setting and neither throws nor disturbs the good
// keys around it.
TEST(ProjectFile, AbsentOrMalformedKeysKeepTheirDefaults) {
  // Hints=yes is not a usable switch value and Nonsense names no target, so both fall back to
  // their defaults, while the valid Quiet=1 between them still counts.
  const ProjectSettings parsed =
      ParseProject("[Options]\r\nHints=yes\r\nQuiet=1\r\nTarget=Nonsense\r\n[Directories]\r\nUnit2=b\r\n",
                   "/p/Hello.dpr");
  // Starting from default settings and changing Quiet alone makes the comparison cover everything
  // that must not have been touched.
  ProjectSettings expected;
  expected.options[Option::Quiet] = true;
  EXPECT_TRUE(SameSettings(parsed, expected));  // Unit2 without Unit1 starts no list
  // Section names, key names and the target's name are matched without regard to case, which
  // matters for files typed by hand.
  EXPECT_TRUE(ParseProject("[options]\r\ntarget=program\r\n", "/p/H.dpr").options[TargetButton::Program]);
}

TEST(ProjectFile, HandWrittenFileKeepsWhatIsNotOursOnRewrite) {
  // The lines end in a bare LF, unlike the CR LF of written lines, so the result shows which lines
  // were kept and which were replaced.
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
  // An ASSERT, because the shrinking below proves nothing unless all three folders were read
  // first.
  ASSERT_EQ(settings.unitDirectories, (std::vector<std::string>{"one", "two", "three"}));
  // Going from three folders to one means that Unit1 takes the value two, and the keys Unit2 and
  // Unit3 must disappear rather than linger as old entries.
  settings.unitDirectories = {"two"};
  settings.options[Option::Hints] = true;
  // The old text is passed in as the base of the merge; with an empty one the comment, the unknown
  // keys and the Team section would be lost.
  const std::string rewritten = WriteProject(hand, settings, "/p/Hello.dpr", "x");
  // The needles include their LF, so this also checks that kept lines do not have their line ends
  // converted.
  for (const char* kept : {"; kept by hand\n", "Colour=blue\n", "Note=see wiki\n", "[Team]\nOwner=ann\n"})
    EXPECT_NE(rewritten.find(kept), std::string::npos) << kept << "\n" << rewritten;
  EXPECT_EQ(rewritten.find("Unit2"), std::string::npos) << rewritten;
  // Checks the value as well as the key, so that the old third folder cannot survive under another
  // number.
  EXPECT_EQ(rewritten.find("three"), std::string::npos) << rewritten;
  // A line whose value changed is written anew, and so ends in CR LF even though its neighbours
  // keep LF.
  EXPECT_NE(rewritten.find("Hints=1\r\n"), std::string::npos) << rewritten;
  EXPECT_TRUE(SameSettings(ParseProject(rewritten, "/p/Hello.dpr"), settings));
}

// Rewrites of hand-edited files give exactly the bytes that writing one key
// after another gave: kept lines, line ends, quotes, duplicate sections and
// keys, gaps in a list, a byte-order mark and a last line without an end.
// Settings 0: the defaults; 1: Changed("/p"); 2: one unit folder.
TEST(ProjectFile, RewritesOfTrickyFilesKeepTheirBytes) {
  // Six old texts are each merged with three sets of settings. A key whose stored value already
  // matches keeps its line untouched: hints = '1' stays for the defaults, yet becomes Hints=0 when
  // the value changes. Missing keys go to the end of their section but before its trailing blank
  // lines, and missing sections go to the end of the file. Directories is not added when both
  // lists are empty.
  struct Case {
    // In the text with CR line ends, Unit4 is absent from the first Directories section, so
    // clearing the list removes the first Unit1, Unit2 and Unit3 and stops there. Unit5 after the
    // gap, the duplicate Unit1 and the second Directories section stay. Its last line, Hints, has
    // no equals sign and so is not a key; it gets a line end and a real Hints=1 is added.
    std::string old;
    // Index into the settings array declared below the table, so it must be 0, 1 or 2.
    int settings;
    // Values are compared in their stored form, not as folders. With settings 2, the old line
    // holding "/p/a" names the same folder as the new entry, yet it is replaced by
    // Unit1=$(SourceDir)/a. Where a longer list reuses existing numbers, those lines are edited in
    // place and the further numbers follow at the end of the section, which is why Unit4 can come
    // after Unit5.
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
  // The folder must be that of /p/Main.dpr used below, so that inside folders become $(SourceDir)
  // while /px/lib stays absolute. Element 0 is left as constructed and stands for the defaults.
  settings[1] = Changed("/p");
  // One folder inside /p, expected in the file as Unit1=$(SourceDir)/a. It exercises a list that
  // shrinks to one entry, or starts from none.
  settings[2].unitDirectories = {"/p/a"};
  for (const Case& k : cases) {
    // Each case merges into its own old text, so no result depends on an earlier case.
    const std::string written = WriteProject(k.old, settings[k.settings], "/p/Main.dpr", "x");
    // Compares the whole text, so an added key, a new default or a different key order in the
    // writer changes the expected bytes of each case above.
    EXPECT_EQ(written, k.written) << "settings " << k.settings << " on:\n" << k.old;
  }
}

// The format holds one value per line and has no escape for a line end, so writing has to fail
// rather than produce text that reads back differently.
TEST(ProjectFile, ValueWithALineEndIsRefused) {
  ProjectSettings settings;
  // Written as it is, this would be read back as the flags -a followed by a new section header,
  // and the keys after it would land in the wrong place.
  settings.additionalFlags = "-a\n[Options]";
  // The message names the file given as the last argument, not the source path, so callers must
  // pass the project file's real path there.
  testing::ExpectThrowWithMessage<InOutError>(
      [&] { WriteProject({}, settings, "/p/H.dpr", "/p/H.velmoran"); },
      "Unable to write to /p/H.velmoran");
}


// Runs the same merge through real files in the fixture's folder: first with no project file, then
// with one that holds nothing but another section.
TEST_F(ProjectFileDiskTest, SavesLoadsAndKeepsForeignLines) {
  const std::string source = Write("Hello.dpr", "program Hello; begin end.\n");
  // A source without a project file is an ordinary case: loading reports found as false instead of
  // throwing.
  EXPECT_FALSE(LoadProject(source).found);
  // Written before the save, so that SaveProject has existing content to merge into instead of
  // creating the file.
  Write("Hello.velmoran", "[Team]\r\nOwner=ann\r\n");
  // Uses the folder where the source really lies, so that the inside folders are stored relative
  // and resolve to the same paths on loading.
  const ProjectSettings changed = Changed(Folder());
  SaveProject(source, changed, false);
  const std::string text = Read(Path("Hello.velmoran"));
  // The existing section must remain first and unchanged, with the program's own sections added
  // after it.
  EXPECT_TRUE(text.starts_with("[Team]\r\nOwner=ann\r\n")) << text;
  // Loads by source path, not by project path, so saving and loading must both derive the same
  // file name from it.
  const ProjectLoad load = LoadProject(source);
  EXPECT_TRUE(load.found);
  // The foreign Team section is no reason for a note; a load that went well leaves it empty.
  EXPECT_TRUE(load.note.empty());
  // Compares with a freshly built set, so the check would also notice if saving had altered the
  // settings passed to it.
  EXPECT_TRUE(SameSettings(load.settings, Changed(Folder())));
}

}  // namespace
}  // namespace velmoran::shell
