// The lazbuild composition with the real lazbuild and Lazarus's own example
// projects: the composed argument list, started in the source's folder,
// builds each project with exit code 0 into the same program that lazbuild
// typed in a shell builds from a second copy, build modes included.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compose/compose.h"
#include "compose/paths.h"
#include "spawn.h"
#include "testing/case_name.h"
#include "testing/temp_dir.h"

namespace velmoran::compose {
namespace {

struct ProjectCase {
  const char* name;
  const char* folder;  // in the Lazarus tree
  std::vector<const char*> files;  // empty: the whole folder
  const char* lpi;
  const char* buildMode;  // empty: lazbuild's choice
  const char* program;    // what the build mode writes, from the project's folder
};

class LazbuildBuild : public ::testing::TestWithParam<ProjectCase> {
 protected:
  static void SetUpTestSuite() {
    // lazbuild keeps its configuration in the home folder; the tests' own
    // stays apart from the user's.
    home_ = new testing::TempDir;
    ::setenv("HOME", home_->Path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }

  // The project copied into `copy` (a one-letter folder, so that the two
  // programs differ only in that letter where they name their folder).
  std::string CopyProject(const ProjectCase& c, const std::string& copy) {
    const std::filesystem::path from = std::filesystem::path(VELMORAN_LAZARUS_DIR) / c.folder;
    const std::filesystem::path to = dir_.Path(copy);
    std::filesystem::create_directories(to);
    if (c.files.empty()) {
      std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    } else {
      for (const char* file : c.files) std::filesystem::copy(from / file, to / file);
    }
    return to.string();
  }

  testing::TempDir dir_;
  static testing::TempDir* home_;
};

testing::TempDir* LazbuildBuild::home_ = nullptr;

TEST_P(LazbuildBuild, ComposedLineBuildsTheProgramLazbuildBuilds) {
  const ProjectCase& c = GetParam();
  const std::string mine = CopyProject(c, "a");
  const std::string theirs = CopyProject(c, "b");

  CompositionInput input;
  input.compilerPath = "/usr/bin/fpc";
  input.lazarus.lazbuildPath = VELMORAN_LAZBUILD;
  input.dialect = DialectForBuild(input.compilerPath, input.lazarus);
  ASSERT_EQ(input.dialect, Dialect::Lazbuild);
  input.options = OptionState::AllOff();
  input.sourcePath = mine + "/" + ChangeFileExt(c.lpi, ".lpr");
  input.lazarus.projectPath = mine + "/" + c.lpi;
  input.lazarus.buildMode = c.buildMode;
  input.lazarus.targetPath = mine + "/" + c.program;
  const CommandLineComposition composed = ComposeCommandLine(input);
  const Outcome built = Spawn(composed.arguments, dir_.Path("mine.txt"), mine);
  ASSERT_EQ(built.exitCode, 0) << composed.commandLine << "\n" << built.output;

  std::vector<std::string> byHand{VELMORAN_LAZBUILD};
  if (*c.buildMode) byHand.push_back(std::string("--build-mode=") + c.buildMode);
  byHand.emplace_back(c.lpi);
  const Outcome reference = Spawn(byHand, dir_.Path("theirs.txt"), theirs);
  ASSERT_EQ(reference.exitCode, 0) << reference.output;

  // Run starts the file the build wrote; it is lazbuild's own program but
  // for the letter of its copy's folder.
  const std::string program = RunTargetPath(input);
  const std::string a = testing::TempDir::Read(program);
  const std::string b = testing::TempDir::Read(theirs + "/" + c.program);
  ASSERT_FALSE(a.empty()) << program;
  ASSERT_EQ(a.size(), b.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ++differing;
    ASSERT_TRUE(a[i] == 'a' && b[i] == 'b') << "byte " << i;
  }
  EXPECT_LT(differing, 64u);
}

INSTANTIATE_TEST_SUITE_P(
    LazarusExamples, LazbuildBuild,
    ::testing::Values(
        ProjectCase{"lpicustomdata", "examples/lpicustomdata", {}, "lpicustomdata.lpi", "", "lpicustomdata"},
        ProjectCase{"LazUnicodeConsoleUtf8", "components/lazutils/examples/LazUnicode", {},
                    "LazUnicodeConsole.lpi", "UTF8", "LazUnicodeConsole"},
        ProjectCase{"LazUnicodeConsoleUtf16", "components/lazutils/examples/LazUnicode", {},
                    "LazUnicodeConsole.lpi", "UTF16", "LazUnicodeConsole"},
        ProjectCase{"iconvtable", "tools", {"iconvtable.lpi", "iconvtable.pas"}, "iconvtable.lpi", "", "iconvtable"},
        // An LCL program for gtk2.
        ProjectCase{"easter", "examples/easter", {}, "holyday.lpi", "", "holyday"}),
    testing::CaseName());

}  // namespace
}  // namespace velmoran::compose
