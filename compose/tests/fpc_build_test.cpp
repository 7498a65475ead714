// The Free Pascal composition with the real compiler: the argument list, the
// exported makefile under GNU make and the saved shell script each build a
// Delphi-mode program that needs its unit and include folders.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "spawn.h"
#include "testing/temp_dir.h"

namespace velmoran::compose {
namespace {

class FpcBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // A blank in the folder's name shows that nothing is split or unquoted.
    src_ = dir_.Path("my src");
    std::filesystem::copy(VELMORAN_FPC_FIXTURES, src_, std::filesystem::copy_options::recursive);
    input_.dialect = DialectForCompiler(VELMORAN_FPC);
    input_.compilerPath = VELMORAN_FPC;
    input_.sourcePath = src_ + "/Hello.dpr";
    input_.options[TargetButton::Unit] = false;
    input_.options[TargetButton::Program] = true;
    input_.includeDirectories.Add(src_ + "/inc");
    input_.unitDirectories.Add(src_ + "/lib");
    // The fixtures are written for Delphi's language.
    input_.settings.syntaxMode = SyntaxMode::Delphi;
  }

  Outcome RunLogged(const std::vector<std::string>& argv, const std::string& folder = {}) {
    return Spawn(argv, dir_.Path("output.txt"), folder);
  }

  // Unit and include folders past the system's limits for one command line
  // (about 2.4 MB of folder switches), among them a second unit and include
  // folder whose Greet and greet_text say something else: fpc must search
  // them in the order given, the first ones first.
  void AddFoldersPastTheLimits() {
    std::filesystem::create_directories(src_ + "/lib2");
    std::filesystem::create_directories(src_ + "/inc2");
    std::filesystem::copy_file(src_ + "/lib/Greet.pas", src_ + "/lib2/Greet.pas");
    dir_.Write("my src/inc2/greet_text.inc", "const\n  GreetPrefix = 'Wrong folder, ';\n");
    input_.unitDirectories.Add(src_ + "/lib2");
    input_.includeDirectories.Add(src_ + "/inc2");
    std::string deep = src_;
    while (deep.size() < 3400) deep += "/" + std::string(200, 'd');
    for (int i = 0; i < 700; ++i) {
      const std::string folder = deep + "/" + std::to_string(i);
      std::filesystem::create_directories(folder);
      (i % 2 ? input_.unitDirectories : input_.includeDirectories).Add(folder);
    }
    input_.unitDirectories.Add("lib2");
  }

  // The program Run would start prints the greeting built from the unit and
  // the include file.
  void ExpectProgramWorks() {
    const std::string program = RunTargetPath(input_.dialect, input_.target, input_.sourcePath);
    EXPECT_EQ(program, src_ + "/Hello");
    EXPECT_EQ(RunLogged({program}).output, "Hello from Pascal\n");
  }

  testing::TempDir dir_;
  std::string src_;
  CompositionInput input_;
};

TEST_F(FpcBuild, ComposedArgumentsBuildAWorkingProgram) {
  ASSERT_EQ(input_.dialect, Dialect::FreePascal);
  const Outcome compiled = RunLogged(ComposeCommandLine(input_).arguments);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  ExpectProgramWorks();
}

TEST_F(FpcBuild, FoldersPastTheSystemsLimitsBuildThroughAResponseFile) {
  AddFoldersPastTheLimits();
  const CommandLineComposition composed = ComposeCommandLine(input_);
  ASSERT_TRUE(composed.responseFile);
  EXPECT_TRUE(composed.lineError.empty()) << composed.lineError;
  // Shown as it runs: the folders' place taken by the file.
  EXPECT_NE(composed.commandLine.find(" @" + composed.responseFile->name + " "), std::string::npos);
  EXPECT_LT(composed.commandLine.size(), 1000u) << composed.commandLine;
  // make would start fpc with them all.
  EXPECT_TRUE(Compose(input_).makefileError.starts_with("A makefile cannot start fpc with these folders: "
                                                        "The command line takes "))
      << Compose(input_).makefileError;
  // fpc runs in the source's folder, where the file lies.
  dir_.Write("my src/" + composed.responseFile->name, composed.responseFile->text);
  const Outcome compiled = RunLogged(composed.LaunchArguments(), src_);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output.substr(0, 4000);
  ExpectProgramWorks();
}

TEST_F(FpcBuild, SavedScriptWritesItsResponseFileAndRemovesIt) {
  AddFoldersPastTheLimits();
  const CommandLineComposition composed = ComposeCommandLine(input_);
  ASSERT_TRUE(composed.responseFile);
  const std::string script = dir_.Path("build it.sh");
  dir_.Write(script, BatchFileBytes(input_, composed.commandLine), kScriptMode);
  // The file goes into a folder mktemp makes under $TMPDIR, which is empty
  // again after the script; what a cloned folder ships under the name the
  // command line shows is neither written through nor waited on.
  const std::string tmp = dir_.Path("tmp");
  std::filesystem::create_directory(tmp);
  struct TemporaryFolder {
    explicit TemporaryFolder(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }
    ~TemporaryFolder() { ::unsetenv("TMPDIR"); }
  } tmpdir(tmp);
  const std::string planted = src_ + "/" + composed.responseFile->name;
  const std::string elsewhere = dir_.Write("someone's file", "keep");
  struct Planted {
    const char* name;
    void (*plant)(const std::string& at, const std::string& elsewhere);
  };
  const Planted cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}},
      {"a link to a file elsewhere",
       [](const std::string& at, const std::string& to) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0); }},
      {"a FIFO", [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
  };
  for (const Planted& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(planted);
    k.plant(planted, elsewhere);
    const std::filesystem::file_type type = std::filesystem::symlink_status(planted).type();
    std::filesystem::remove(src_ + "/Hello");
    const Outcome built = RunLogged({"/usr/bin/timeout", "60", script});
    ASSERT_EQ(built.exitCode, 0) << built.output.substr(0, 4000);
    ExpectProgramWorks();
    EXPECT_TRUE(dir_.Read(elsewhere) == "keep");
    EXPECT_EQ(std::filesystem::symlink_status(planted).type(), type);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
  }
  std::filesystem::remove(planted);
  // A failing compile fails the script too.
  input_.sourcePath = src_ + "/Broken.dpr";
  dir_.Write(script, BatchFileBytes(input_, ComposeCommandLine(input_).commandLine), kScriptMode);
  EXPECT_NE(RunLogged({script}).exitCode, 0);
}

TEST_F(FpcBuild, ProgramWithAnErrorFailsAndSaysWhere) {
  input_.sourcePath = src_ + "/Broken.dpr";
  const Outcome compiled = RunLogged(ComposeCommandLine(input_).arguments);
  EXPECT_NE(compiled.exitCode, 0);
  EXPECT_NE(compiled.output.find("Broken.dpr(4,"), std::string::npos) << compiled.output;
  EXPECT_FALSE(std::filesystem::exists(src_ + "/Broken"));
}

TEST_F(FpcBuild, UntickedWarningsSilenceWhatTheSystemConfigurationTurnsOn) {
  dir_.Write("my src/Warn.dpr", "program Warn;\nvar i: Integer;\nbegin\n  WriteLn(i);\nend.\n");
  input_.sourcePath = src_ + "/Warn.dpr";
  const std::string warning = "Warning: Variable \"i\" does not seem to be initialized";
  EXPECT_NE(RunLogged(ComposeCommandLine(input_).arguments).output.find(warning), std::string::npos);
  input_.options[Option::Warnings] = false;
  input_.options[Option::BuildAll] = true;
  EXPECT_EQ(RunLogged(ComposeCommandLine(input_).arguments).output.find(warning), std::string::npos);
}

// Every file under `folder`, by its path relative to it.
std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    files.insert(std::filesystem::relative(entry.path(), folder).string());
  return files;
}

TEST_F(FpcBuild, ExportedMakefileLeavesRebuildingToFpcAndCleanRemovesExactlyItsFiles) {
  // Relative folders, as a developer standing in the source's folder types them.
  input_.includeDirectories = {};
  input_.unitDirectories = {};
  input_.includeDirectories.Add("inc");
  input_.unitDirectories.Add("lib");
  const Composition c = Compose(input_);
  dir_.Write("my src/Makefile", MakefileBytes(input_.dialect, c.makefile));
  dir_.Write("my src/lib/Unused.o", "not fpc's");
  const std::set<std::string> before = FilesUnder(src_);
  const Outcome made = RunLogged({VELMORAN_MAKE, "-C", src_});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_NE(made.output.find("Greet.pas"), std::string::npos) << made.output;
  ExpectProgramWorks();
  // Made again, fpc finds the unit current and leaves it.
  const Outcome again = RunLogged({VELMORAN_MAKE, "-C", src_});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(again.output.find("Greet.pas"), std::string::npos) << again.output;
  // A used unit touched: make runs fpc, and fpc compiles the unit anew.
  std::filesystem::last_write_time(src_ + "/lib/Greet.pas",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  const Outcome touched = RunLogged({VELMORAN_MAKE, "-C", src_});
  ASSERT_EQ(touched.exitCode, 0) << touched.output;
  EXPECT_NE(touched.output.find("Greet.pas"), std::string::npos) << touched.output;
  ASSERT_EQ(RunLogged({VELMORAN_MAKE, "-C", src_, "clean"}).exitCode, 0);
  EXPECT_EQ(FilesUnder(src_), before);
}

TEST_F(FpcBuild, MakefileForHostileNamesRunsNothingAndCleansOnlyWhatItNames) {
  const std::string folder = dir_.Path("hostile");
  for (const char* source : {"x;touch${IFS}PWNED;.dpr", "*.dpr"}) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (const char* file : {"keep.txt", "keep.ppu", "x;touch${IFS}PWNED;", "*", "*.o", source})
      dir_.Write(std::string("hostile/") + file, "");
    input_.sourcePath = folder + "/" + source;
    const Composition c = Compose(input_);
    ASSERT_TRUE(c.makefileError.empty()) << c.makefileError;
    dir_.Write("hostile/Makefile", MakefileBytes(input_.dialect, c.makefile));
    // The recipe with a harmless compiler, then clean.
    const Outcome made = RunLogged({VELMORAN_MAKE, "-C", folder, "CC=true"});
    EXPECT_EQ(made.exitCode, 0) << source << made.output;
    const Outcome cleaned = RunLogged({VELMORAN_MAKE, "-C", folder, "clean"});
    EXPECT_EQ(cleaned.exitCode, 0) << source << cleaned.output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/PWNED")) << source;
    const std::string target = std::string(source).substr(0, std::string(source).size() - 4);
    std::set<std::string> expected{"Makefile", "keep.txt", "keep.ppu", "x;touch${IFS}PWNED;", "*", "*.o", source};
    expected.erase(target);
    expected.erase(target + ".o");
    EXPECT_EQ(FilesUnder(folder), expected) << source;
  }
}

TEST_F(FpcBuild, SavedScriptBuildsAWorkingProgram) {
  const std::string script = dir_.Path("build it.sh");
  dir_.Write(script, BatchFileBytes(input_, ComposeCommandLine(input_).commandLine), kScriptMode);
  const Outcome built = RunLogged({script});
  ASSERT_EQ(built.exitCode, 0) << built.output;
  ExpectProgramWorks();
}

}  // namespace
}  // namespace velmoran::compose
