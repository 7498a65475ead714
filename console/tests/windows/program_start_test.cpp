/*
 * Checks how a request to run a built program becomes a plan, and how such a plan is then started.
 * PlanWindowsRun gets the path, the arguments, a console flag and the command interpreter, and the
 * table compares its whole result with the expected plan. The last test passes plans on to
 * StartWindowsRun with real images, and with a file that does not exist.
 */
#include "console/windows/program_start.h"

#include <windows.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "testing/case_name.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

// Handed to the planner as a fixed path, so the expected plans do not depend on where this machine
// keeps its interpreter.
constexpr const char* kCmd = "C:\\windows\\system32\\cmd.exe";

struct RunCase {
  const char* name;
  std::string path;
  std::string arguments;
  bool console;
  WindowsRunPlan plan;
};

class RunPlans : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunPlans, AsWindowsStartsThem) {
  EXPECT_EQ(PlanWindowsRun(GetParam().path, GetParam().arguments, GetParam().console, kCmd), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(
    Run, RunPlans,
    ::testing::Values(
        RunCase{"GuiProgramAsItIs", "C:\\My App\\app.exe", "-x \"a b\"", false,
                {"C:\\My App\\app.exe", "\"C:\\My App\\app.exe\" -x \"a b\"", "C:\\My App"}},
        // Its own start-up code splits the arguments; they pass as typed.
        RunCase{"GuiProgramKeepsWhatCmdWouldRead", "C:\\a\\app.exe", "100% & more", false,
                {"C:\\a\\app.exe", "\"C:\\a\\app.exe\" 100% & more", "C:\\a"}},
        RunCase{"ConsoleProgramWaitsForAKey", "C:\\Src\\Hello.exe", "one \"two three\"", true,
                {kCmd, "cmd.exe /d /s /c \"\"C:\\Src\\Hello.exe\" one \"two three\" & pause\"", "C:\\Src", true}},
        RunCase{"ConsoleProgramWithoutArguments", "C:\\Hello.exe", "", true,
                {kCmd, "cmd.exe /d /s /c \"\"C:\\Hello.exe\" & pause\"", "C:\\", true}},
        RunCase{"PercentGoesToTheOutputList", "C:\\Src\\Hello.exe", "%PATH%", true, {{}, {}, "C:\\Src", false, true}},
        RunCase{"AmpersandInTheFolderGoesToTheOutputList", "C:\\R&D\\Hello.exe", "", true,
                {{}, {}, "C:\\R&D", false, true}},
        RunCase{"CaretGoesToTheOutputList", "C:\\Src\\Hello.exe", "a^b", true, {{}, {}, "C:\\Src", false, true}}),
    testing::CaseName());

TEST(StartWindowsRun, StartsAndFailsAsTheSystemDoes) {
  const std::string gui = VELMORAN_WIN_GUI;
  EXPECT_NE(StartWindowsRun(PlanWindowsRun(gui, "", false, kCmd)), 0u);
  EXPECT_FALSE(IsWindowsConsoleProgram(gui));
  EXPECT_TRUE(IsWindowsConsoleProgram(VELMORAN_WIN_STANDIN));
  EXPECT_FALSE(IsWindowsConsoleProgram(VELMORAN_WIN_DLL));
  const testing::TempDir dir;
  try {
    // Only an OsError is caught here; an exception of another type leaves the test body and fails
    // it.
    StartWindowsRun(PlanWindowsRun(dir.Path("gone.exe"), "", false, kCmd));
    ADD_FAILURE() << "a missing program started";
  } catch (const OsError& e) {
    EXPECT_EQ(e.Code(), ERROR_FILE_NOT_FOUND);
  }
}

}  // namespace
}  // namespace velmoran::console
