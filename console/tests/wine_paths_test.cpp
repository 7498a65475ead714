#include "console/wine_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

// Z: the root, C: a prefix's drive_c, and D: inside the home folder, so that
// the longest root must win over Z:.
const WineDrives kDrives = {{'C', "/pfx/drive_c"}, {'D', "/home/me/data"}, {'Z', "/"}};

TEST(WinePaths, LinuxToWindowsAndBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/me/src/Hello.dpr", R"(Z:\home\me\src\Hello.dpr)"},
      {"/pfx/drive_c/windows/x.dll", R"(C:\windows\x.dll)"},
      {"/home/me/data/Unit 1.pas", R"(D:\Unit 1.pas)"},
      {"/home/me/data", R"(D:\)"},
      {"/", R"(Z:\)"},
      {"/opt/lib/", R"(Z:\opt\lib\)"},  // a trailing slash stays a trailing backslash
  };
  for (const auto& [linux, windows] : cases) {
    EXPECT_EQ(ToWindowsPath(linux, kDrives), windows) << linux;
    EXPECT_EQ(ToLinuxPath(windows, kDrives), linux) << windows;
  }
  // A root holds only whole components.
  EXPECT_EQ(ToWindowsPath("/home/me/database/x", kDrives), R"(Z:\home\me\database\x)");
  EXPECT_EQ(ToWindowsPath("relative/x.pas", kDrives), "relative/x.pas");
  EXPECT_EQ(ToWindowsPath("/srv/x", {{'C', "/pfx/drive_c"}}), "/srv/x");  // no drive holds it
  // Equal roots: the first letter, as Wine itself picks.
  EXPECT_EQ(ToWindowsPath("/x", {{'Y', "/"}, {'Z', "/"}}), R"(Y:\x)");
}

TEST(WinePaths, WindowsToLinuxRefusals) {
  EXPECT_EQ(ToLinuxPath(R"(c:\windows)", kDrives), "/pfx/drive_c/windows");  // any letter case
  EXPECT_EQ(ToLinuxPath("C:/windows", kDrives), "/pfx/drive_c/windows");
  EXPECT_EQ(ToLinuxPath("C:", kDrives), "/pfx/drive_c");
  EXPECT_EQ(ToLinuxPath(R"(E:\x)", kDrives), std::nullopt);    // not mapped
  EXPECT_EQ(ToLinuxPath(R"(C:x.pas)", kDrives), std::nullopt);  // relative to C:'s current folder
  EXPECT_EQ(ToLinuxPath(R"(\x.pas)", kDrives), std::nullopt);
  EXPECT_EQ(ToLinuxPath("Hello.pas", kDrives), std::nullopt);
  EXPECT_EQ(ToLinuxPath("", kDrives), std::nullopt);
}

TEST(WinePaths, ParamsKeepEverythingButTheirLinuxPaths) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(-B -CC "/home/me/src/Hello.dpr")", R"(-B -CC "Z:\home\me\src\Hello.dpr")"},
      {"/home/me/Hello.dpr", R"(Z:\home\me\Hello.dpr)"},
      {"-I/usr/inc;/opt/x; -U/pfx/drive_c/lib", R"(-IZ:\usr\inc;Z:\opt\x; -UC:\lib)"},
      {R"(-U"/opt/my units";/x "-I/a b;/c")", R"(-U"Z:\opt\my units";Z:\x "-IZ:\a b;Z:\c")"},
      {"-LE/out -LN/dcp -NU/dcu -E/bin -O/obj -R/res -N/n", R"(-LEZ:\out -LNZ:\dcp -NUZ:\dcu -EZ:\bin -OZ:\obj -RZ:\res -NZ:\n)"},
      // Windows paths, switches and text with slashes elsewhere stay.
      {R"(-U"C:\Program Files\Lib\" -$O+ x/y -$/z)", R"(-U"C:\Program Files\Lib\" -$O+ x/y -$/z)"},
      {"-I..;lib/x;rel", "-I..;lib/x;rel"},
      {"\t/a\t/b", "\tZ:\\a\tZ:\\b"},
      {"", ""},
      {"\"/unclosed path", "\"Z:\\unclosed path"},
      {"/", "Z:\\"},
  };
  for (const auto& [params, windows] : cases) EXPECT_EQ(ToWindowsParams(params, kDrives), windows) << params;
}

TEST(WinePaths, DrivesOfAPrefix) {
  const testing::TempDir dir;
  const std::string prefix = dir.Path("prefix");
  EXPECT_EQ(ReadWineDrives(prefix), DefaultWineDrives()) << "no prefix yet";

  const std::string devices = prefix + "/dosdevices";
  std::filesystem::create_directories(devices);
  EXPECT_EQ(ReadWineDrives(prefix), DefaultWineDrives()) << "no drives yet";

  ::symlink("../drive_c", (devices + "/c:").c_str());
  ::symlink("/", (devices + "/z:").c_str());
  ::symlink("/srv/data/", (devices + "/D:").c_str());
  ::symlink("/dev/sr0", (devices + "/d::").c_str());  // a raw device, no drive
  ::symlink("/dev/ttyS0", (devices + "/com1").c_str());
  dir.Write("prefix/dosdevices/e:", "a file, no link");
  EXPECT_EQ(ReadWineDrives(prefix), (WineDrives{{'C', prefix + "/drive_c"}, {'D', "/srv/data"}, {'Z', "/"}}));
}

}  // namespace
}  // namespace velmoran::console
