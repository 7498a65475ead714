#include "shell/project_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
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
      {"unreadable (a link to itself)", [](const std::string& p) { ASSERT_EQ(::symlink(p.c_str(), p.c_str()), 0); },
       "cannot be read (", false},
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
      // The next write replaces the damaged file with a whole new one.
      SaveProject(source, Changed(dir.Path()), true);
      const ProjectLoad again = LoadProject(source);
      EXPECT_TRUE(again.note.empty()) << k.name;
      EXPECT_TRUE(SameSettings(again.settings, Changed(dir.Path()))) << k.name;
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

}  // namespace
}  // namespace velmoran::shell
