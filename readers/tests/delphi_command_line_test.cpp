// The command lines a Delphi project gives today's dcc32/dcc64 and fpc, per
// configuration and platform.
#include <gtest/gtest.h>

#include <string>

#include "compose/compose.h"
#include "compose/delphi_switches.h"
#include "readers/delphi_project.h"

namespace velmoran::readers {
namespace {

// Compares whole command lines, as text, with what the composer makes of the project fixtures.
// Options reads a .dproj into DelphiOptions, Input supplies the dialect, compiler and source, and
// each test joins the two before calling ComposeCommandLine. Since the strings must match to the
// last blank, a change in the order or spacing of switches shows up here.
constexpr const char* kDcc32 = "C:\\Delphi\\bin\\dcc32.exe";

// A failed read is recorded as a test failure and yields default options, so the caller goes on
// without touching an empty optional. Empty names for configuration and platform pick the file's
// own defaults.
compose::DelphiOptions Options(const char* file, const char* configuration, const char* platform) {
  DelphiProjectContext context;
  context.projectName = "Hello";
  // No variable is ever found, so the machine's environment cannot change the expected lines.
  context.environment = [](std::string_view) { return std::nullopt; };
  std::string error;
  const auto project = ReadDelphiProject(std::string(VELMORAN_DPROJ_FIXTURES) + "/" + file, configuration,
                                         platform, context, error);
  EXPECT_TRUE(project) << error;
  compose::DelphiOptions options = project ? project->options : compose::DelphiOptions{};
  // Tests the platform the reader settled on, not the one asked for, as the two differ when the
  // file lacks the name.
  if (options.platform == "Win64") options.compilerPath = compose::Dcc64Path(kDcc32, "");
  return options;
}

compose::CompositionInput Input(compose::Dialect dialect, std::string compiler, std::string source) {
  compose::CompositionInput input;
  // All options start off; a test that wants the window's defaults replaces this, as the package
  // test does.
  input.options = compose::OptionState::AllOff();
  input.dialect = dialect;
  input.compilerPath = std::move(compiler);
  input.sourcePath = std::move(source);
  return input;
}

struct Golden {
  const char* configuration;
  const char* platform;
  const char* line;
};

// The rows differ where the project's groups do: only Debug on Win32 sets the map file, so only
// its line has -GD, and only Release on Win64 sets the image base, so only that line has
// -K00400000.
TEST(DelphiCommandLine, Dcc32AndDcc64PerConfigurationAndPlatform) {
  const Golden cases[] = {
      {"Debug", "Win32",
       "C:\\Delphi\\bin\\dcc32.exe --no-config -$O- -$W+ -$R+ -$Q+ -CC -GD -DDEBUG -E.\\Win32\\Debug "
       "-NU.\\Win32\\Debug -NSWinapi;System.Win;System;Xml;Data;Datasnap;Web;Soap -O..\\src -R..\\src "
       "-I..\\src; -U..\\src;  \"C:\\p\\Hello.dpr\""},
      {"Debug", "Win64",
       "C:\\Delphi\\bin\\dcc64.exe --no-config -$O- -$W+ -$R+ -$Q+ -CC -DDEBUG -E.\\Win64\\Debug "
       "-NU.\\Win64\\Debug -NSWinapi;System.Win;System;Xml;Data;Datasnap;Web;Soap -O..\\src -R..\\src "
       "-I..\\src; -U..\\src;  \"C:\\p\\Hello.dpr\""},
      {"Release", "Win32",
       "C:\\Delphi\\bin\\dcc32.exe --no-config -$D0 -$L- -$Y- -CC -DRELEASE -E.\\Win32\\Release "
       "-NU.\\Win32\\Release -NSWinapi;System.Win;System;Xml;Data;Datasnap;Web;Soap -O..\\src -R..\\src "
       "-I..\\src; -U..\\src;  \"C:\\p\\Hello.dpr\""},
      // The unknown macro left "\lib\Win64" behind, as MSBuild would.
      {"Release", "Win64",
       "C:\\Delphi\\bin\\dcc64.exe --no-config -$D0 -$L- -$Y- -CC -K00400000 -DRELEASE -E.\\Win64\\Release "
       "-NU.\\Win64\\Release -NSWinapi;System.Win;System;Xml;Data;Datasnap;Web;Soap -O\\lib\\Win64;..\\src "
       "-R\\lib\\Win64;..\\src -I\\lib\\Win64;..\\src; -U\\lib\\Win64;..\\src;  \"C:\\p\\Hello.dpr\""},
  };
  for (const Golden& c : cases) {
    // The Win64 rows start from dcc32 too. Their lines still name dcc64.exe because the path that
    // Options put in the project's options goes before the input's.
    compose::CompositionInput input = Input(compose::Dialect::Dcc32, kDcc32, "C:\\p\\Hello.dpr");
    input.delphi = Options("Hello.dproj", c.configuration, c.platform);
    EXPECT_EQ(compose::ComposeCommandLine(input).commandLine, c.line) << c.configuration << ' ' << c.platform;
  }
}

// The window's options, folder lists and Build page come on top of the
// project's; a folder with a blank quotes the list it is in.
TEST(DelphiCommandLine, WindowSettingsJoinTheProjectsAndPackagesGetTheirFolders) {
  compose::CompositionInput input = Input(compose::Dialect::Dcc32, kDcc32, "C:\\p\\Pkg.dpk");
  input.options = compose::OptionState::Defaults();
  input.delphi = Options("Pkg.dproj", "", "");
  input.settings.unitScopeNames = "Vcl";
  input.includeDirectories.Add("C:\\My Inc");
  input.unitDirectories.Add("C:\\Lib");
  EXPECT_EQ(compose::ComposeCommandLine(input).commandLine,
            "C:\\Delphi\\bin\\dcc32.exe -CC -H -W -O3 --no-config -LE\\Bpl -LN.\\dcp\\Win32 -NU.\\dcu\\Win32\\Debug "
            "-LUrtl;vcl -NSVcl -I\"C:\\My Inc;\" -UC:\\Lib;  \"C:\\p\\Pkg.dpk\"");
  // The makefile carries the same folder lists as variables. Its lines are counted from zero, so a
  // line added ahead of them shifts both indexes.
  const compose::Composition composed = compose::Compose(input);
  EXPECT_EQ(composed.makefile[2], "INC=-I\"C:\\My Inc;\"");
  EXPECT_EQ(composed.makefile[3], "UNITS=-UC:\\Lib;");
}

// A Linux build takes Win32's settings (the file has no Linux64): folders
// with slashes, Delphi's language, unit scope names as -FN. The window's
// options come first, spelt out on or off; the project's -Xm then wins.
TEST(DelphiCommandLine, FreePascalPerConfiguration) {
  // Debug's range and overflow checks arrive as -Cr and -Co; Release has neither.
  const Golden cases[] = {
      {"Debug", "Win32",
       "/usr/bin/fpc -Mdelphi -B- -vh- -vw- -vi -Xm- -FNWinapi -FNSystem.Win -FNSystem -FNXml -FNData -FNDatasnap -FNWeb -FNSoap -dDEBUG "
       "-Cr -Co -Xm -FE./Win32/Debug -FU./Win32/Debug -Fo../src -Fi../src -Fu../src /p/Hello.dpr"},
      {"Release", "Win32",
       "/usr/bin/fpc -Mdelphi -B- -vh- -vw- -vi -Xm- -FNWinapi -FNSystem.Win -FNSystem -FNXml -FNData -FNDatasnap -FNWeb -FNSoap -dRELEASE "
       "-FE./Win32/Release -FU./Win32/Release -Fo../src -Fi../src -Fu../src /p/Hello.dpr"},
  };
  for (const Golden& c : cases) {
    compose::CompositionInput input = Input(compose::Dialect::FreePascal, "/usr/bin/fpc", "/p/Hello.dpr");
    input.delphi = Options("Hello.dproj", c.configuration, c.platform);
    const compose::CommandLineComposition composed = compose::ComposeCommandLine(input);
    EXPECT_EQ(composed.commandLine, c.line) << c.configuration;
    // The project's output folder is appended to the source's folder as it stands, so the "./"
    // stays in the middle, and the program takes the source's name without its extension.
    EXPECT_EQ(compose::RunTargetPath(input), "/p/./Win32/" + std::string(c.configuration) + "/Hello");
  }
  // The user's syntax mode stands instead of Delphi's.
  compose::CompositionInput input = Input(compose::Dialect::FreePascal, "/usr/bin/fpc", "/p/Hello.dpr");
  input.delphi = Options("Hello.dproj", "Release", "Win32");
  input.settings.syntaxMode = compose::SyntaxMode::ObjFpc;
  // The start of the line is enough here: -Mobjfpc followed at once by -B- shows that -Mdelphi was
  // replaced, not joined.
  EXPECT_TRUE(compose::ComposeCommandLine(input).commandLine.starts_with("/usr/bin/fpc -Mobjfpc -B- "));
  // What fpc is not given is named.
  EXPECT_EQ(compose::NotForFreePascal(Options("Hello.dproj", "Debug", "Win32"), {}),
            (std::vector<std::string>{"DCC_GenerateStackFrames", "DCC_ConsoleTarget"}));
}

}  // namespace
}  // namespace velmoran::readers
