// The Free Pascal composition with the real compiler: the argument list, the
// exported makefile under GNU make and the saved shell script each build a
// Delphi-mode program that needs its unit and include folders.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace velmoran::compose {
namespace {

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

Outcome Spawn(const std::vector<std::string>& argv, const std::string& outputFile) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  Outcome outcome;
  if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.output = testing::TempDir::Read(outputFile);
  return outcome;
}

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
  }

  Outcome RunLogged(const std::vector<std::string>& argv) { return Spawn(argv, dir_.Path("output.txt")); }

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

TEST_F(FpcBuild, ExportedMakefileBuildsWithGnuMakeAndCleans) {
  const Composition c = Compose(input_);
  dir_.Write("my src/Makefile", MakefileBytes(input_.dialect, c.makefile));
  const Outcome made = RunLogged({VELMORAN_MAKE, "-C", src_});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ExpectProgramWorks();
  const Outcome again = RunLogged({VELMORAN_MAKE, "-C", src_});
  EXPECT_NE(again.output.find("Nothing to be done"), std::string::npos) << again.output;
  ASSERT_EQ(RunLogged({VELMORAN_MAKE, "-C", src_, "clean"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(src_ + "/Hello"));
  EXPECT_FALSE(std::filesystem::exists(src_ + "/Hello.o"));
}

TEST_F(FpcBuild, SavedScriptBuildsAWorkingProgram) {
  const std::string script = dir_.Path("build it.sh");
  dir_.Write(script, BatchFileBytes(input_.dialect, ComposeCommandLine(input_).commandLine), kScriptMode);
  const Outcome built = RunLogged({script});
  ASSERT_EQ(built.exitCode, 0) << built.output;
  ExpectProgramWorks();
}

}  // namespace
}  // namespace velmoran::compose
