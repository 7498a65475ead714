#include <gtest/gtest.h>

#include "shell/fpc_target.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using compose::TargetPlatform;
using FpcTargetTest = testing::TempDirTest;

TEST(ParseFpcTarget, FirstLineWithTwoWords) {
  using Lines = std::vector<std::string>;
  const std::pair<Lines, std::optional<TargetPlatform>> cases[] = {
      {{"linux x86_64"}, TargetPlatform{"linux", "x86_64"}},
      {{"win32 i386\r"}, TargetPlatform{"win32", "i386"}},
      {{"Error: Illegal parameter: -iTO", "win64 x86_64"}, TargetPlatform{"win64", "x86_64"}},
      {{"linux"}, std::nullopt},
      {{""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [lines, target] : cases) {
    EXPECT_EQ(ParseFpcTarget(lines), target) << (lines.empty() ? "" : lines.front());
  }
}

#ifdef VELMORAN_FPC
TEST(ProbeFpcTarget, AsksTheRealCompiler) {
  const std::optional<TargetPlatform> target = ProbeFpcTarget(VELMORAN_FPC);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->os, "linux");
#if defined(__x86_64__)
  EXPECT_EQ(target->cpu, "x86_64");
#endif
}
#endif

TEST_F(FpcTargetTest, ProbeOfACompilerThatFailsOrIsMissingGivesNothing) {
  const std::string failing = dir_.Write("fpc", "#!/bin/sh\necho linux x86_64\nexit 1\n", 0755);
  EXPECT_EQ(ProbeFpcTarget(failing), std::nullopt);
  const std::string answering = dir_.Write("ppc386", "#!/bin/sh\necho \"$@\" >&2\necho win32 i386\n", 0755);
  EXPECT_EQ(ProbeFpcTarget(answering), (TargetPlatform{"win32", "i386"}));
  EXPECT_EQ(ProbeFpcTarget(Path("missing/fpc")), std::nullopt);
}

TEST_F(FpcTargetTest, RefreshRunsTheFileFpcWrites) {
  compose::CompositionInput c;
  c.dialect = compose::Dialect::FreePascal;
  c.compilerPath = "fpc";
  c.sourcePath = Path("Hello.dpr");
  Write("Hello.dpr", "program Hello; begin end.");
  Write("Hello.EXE", "\x7f" "ELF");  // DCC32's target counts for nothing here
  Refresh r = RefreshState(c);
  EXPECT_EQ(r.targetExe, Path("Hello"));
  EXPECT_FALSE(r.runAvailable);
  EXPECT_TRUE(r.compileAvailable);
  // No syntax mode unless one is chosen: fpc compiles as `fpc file` does.
  EXPECT_EQ(r.composition.commandLine.substr(0, 13), "fpc -B- -vh -");

  Write("Hello", "\x7f" "ELF");
  EXPECT_TRUE(RefreshState(c).runAvailable);

  c.target = {"win64", "x86_64"};
  EXPECT_EQ(RefreshState(c).targetExe, Path("Hello.exe"));
}

}  // namespace
}  // namespace velmoran::shell
