// A Delphi-dialect program built with the real fpc from its .dproj: units
// in a ..\src folder found by the project's search path, a unit of its own
// named with a scope found through its unit scope names, each
// configuration with its defines and its output folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "compose/compose.h"
#include "compose/delphi_switches.h"
#include "compose/tests/spawn.h"
#include "readers/delphi_project.h"
#include "testing/temp_dir.h"

namespace velmoran::readers {
namespace {

TEST(DelphiFpcBuild, EachConfigurationBuildsAndRuns) {
  testing::TempDir dir;
  std::filesystem::copy(std::string(VELMORAN_DPROJ_FIXTURES) + "/build", dir.Path(),
                        std::filesystem::copy_options::recursive);
  const std::string app = dir.Path("app");
  const compose::TargetPlatform linux{"linux", "x86_64"};
  for (const auto& [configuration, says] : {std::pair{"Debug", "Hello, debug 42"}, {"Release", "Hello, release 42"}}) {
    DelphiProjectContext context;
    context.projectName = "Hello";
    std::string error;
    // The platform a Linux build takes: Win32's, as the file has no Linux64.
    const auto defaults = ReadDelphiProject(app + "/Hello.dproj", configuration, "", context, error);
    ASSERT_TRUE(defaults) << error;
    const std::string platform = PlatformForFreePascal(*defaults, linux.os, linux.cpu);
    EXPECT_EQ(platform, "Win32");
    const auto project = ReadDelphiProject(app + "/Hello.dproj", configuration, platform, context, error);
    ASSERT_TRUE(project) << error;

    compose::CompositionInput input;
    input.options = compose::OptionState::Defaults();
    input.dialect = compose::Dialect::FreePascal;
    input.target = linux;
    input.compilerPath = VELMORAN_FPC;
    input.sourcePath = app + "/Hello.dpr";
    input.delphi = project->options;
    const compose::CommandLineComposition composed = compose::ComposeCommandLine(input);
    ASSERT_TRUE(composed.settingsError.empty());
    // fpc writes into its folders but never makes them; the window does.
    for (const std::string& folder :
         {compose::ProgramFolder(input.settings, input.delphi), compose::UnitFolder(input.settings, input.delphi)})
      std::filesystem::create_directories(app + "/" + folder);
    const compose::Outcome built = compose::Spawn(composed.arguments, dir.Path("fpc.txt"), app);
    ASSERT_EQ(built.exitCode, 0) << composed.commandLine << "\n" << built.output;
    const std::string program = compose::RunTargetPath(input);
    EXPECT_EQ(program, app + "/./Win32/" + configuration + "/Hello");
    EXPECT_TRUE(std::filesystem::exists(app + "/Win32/" + configuration + "/dcu/Acme.Greeter.ppu"));
    const compose::Outcome ran = compose::Spawn({program}, dir.Path("run.txt"), app);
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_EQ(ran.output, std::string(says) + "\n");
  }
}

}  // namespace
}  // namespace velmoran::readers
