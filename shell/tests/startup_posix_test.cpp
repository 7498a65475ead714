// lazbuild found as a Linux shell finds a program: PATH and the run bits.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>

#include "base/errors.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

// lazbuild as set in APPS/LAZBUILD, else on the PATH; only a program one may run.
TEST(Lazbuild, TheOneSetElseTheOneOnThePath) {
  testing::TempDir dir;
  for (const char* folder : {"bin", "opt", "empty"}) std::filesystem::create_directories(dir.Path(folder));
  const std::string onPath = dir.Write("bin/lazbuild", "#!/bin/sh\n", 0755);
  const std::string other = dir.Write("opt/mylaz", "#!/bin/sh\n", 0755);
  const std::string notRunnable = dir.Write("opt/plain", "#!/bin/sh\n", 0644);
  // Copied into a string, since the setenv calls below may invalidate the pointer getenv returns.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const struct {
    const char* name;
    // The value PATH has for the case; configured is the setting, where an empty one means nothing
    // was set.
    std::string path;
    std::string configured;
    std::optional<std::string> found;
  } cases[] = {
      {"on the PATH", dir.Path("empty") + ":" + dir.Path("bin"), "", onPath},
      {"not on the PATH", dir.Path("empty"), "", std::nullopt},
      {"set by path", dir.Path("bin"), other, other},
      {"set by name", dir.Path("opt") + ":" + dir.Path("bin"), "mylaz", other},
      {"set but missing", dir.Path("bin"), dir.Path("opt/gone"), std::nullopt},
      {"set but not runnable", dir.Path("bin"), notRunnable, std::nullopt},
      {"a folder", dir.Path("bin"), dir.Path("opt"), std::nullopt},
  };
  for (const auto& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    // A setting that fails does not fall back to the PATH: "set but missing" has a runnable
    // lazbuild in bin and still finds nothing. A bare name such as "mylaz" is itself looked up
    // along the PATH, here in opt.
    EXPECT_EQ(FindLazbuild(c.configured), c.found) << c.name;
  }
  ::setenv("PATH", savedPath.c_str(), 1);

  dir.Write("v.INI", "[APPS]\r\nLAZBUILD=/opt/lazarus/lazbuild\r\n");
  // Loading hands the path back as written, with no check that such a program exists.
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->lazbuildPath, "/opt/lazarus/lazbuild");
  dir.Write("v.INI", "[APPS]\r\n");
  // A missing key gives an empty path, which FindLazbuild takes as not set.
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->lazbuildPath, "");
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->dcc64Path, "");
  dir.Write("v.INI", "[APPS]\r\nDCC64=C:\\Delphi\\bin\\dcc64.exe\r\n");
  // Backslashes come through unchanged, on Linux too.
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->dcc64Path, "C:\\Delphi\\bin\\dcc64.exe");
}

}  // namespace
}  // namespace velmoran::shell
