// Where the configuration lives on Windows: velmoran.INI beside
// velmoran.exe, else %APPDATA%\Velmoran\ when the program's folder cannot
// be written (Program Files).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/win32.h"
#include "shell/files.h"
#include "shell/line_limits.h"
#include "shell/program_places.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using testing::FsPath;
using WindowsPlacesTest = testing::TempDirTest;

// Sets an environment variable for one scope; nullopt unsets it.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::optional<std::string>& value) : name_(name) {
    wchar_t old[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, old, 32768);
    if (n > 0 && n < 32768) old_ = std::wstring(old, n);
    ::SetEnvironmentVariableW(name, value ? base::Wide(*value).c_str() : nullptr);
  }
  ~ScopedEnv() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(WindowsPlaces, AppDataFromTheEnvironment) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {R"(C:\Users\Ann\AppData\Roaming)", R"(C:\Users\Ann\AppData\Roaming)"},
      {R"(C:\Users\Jürgen Öz\AppData\Roaming)", R"(C:\Users\Jürgen Öz\AppData\Roaming)"},
      {R"(\\server\profiles\ann)", R"(\\server\profiles\ann)"},
      // Unset, empty or relative: no per-user place; the file stays beside the program.
      {std::nullopt, ""},
      {"", ""},
      {"AppData", ""},
  };
  for (const auto& [appData, want] : cases) {
    const ScopedEnv env(L"APPDATA", appData);
    const Places places = PlacesFromEnvironment();
    EXPECT_EQ(places.configHome, want) << appData.value_or("(unset)");
    EXPECT_TRUE(places.dataDirs.empty());
  }
}

TEST_F(WindowsPlacesTest, ConfigurationBesideTheProgramElseUnderAppData) {
  const std::string bin = Path("Program Files/Velmoran");
  std::filesystem::create_directories(FsPath(bin));
  const std::string exe = bin + "\\velmoran.exe";
  const std::string beside = bin + "\\velmoran.INI";
  const std::string appData = Path("Roaming Jürgen");
  const Places places{appData, {}};
  const auto writable = [](const std::string&) { return true; };
  const auto readOnly = [](const std::string&) { return false; };

  EXPECT_EQ(ChooseConfigurationPath(exe, places, writable), beside);
  EXPECT_EQ(ChooseConfigurationPath(exe, places, readOnly), appData + "\\Velmoran\\velmoran.INI");
  EXPECT_EQ(ChooseConfigurationPath(exe, Places{}, readOnly), beside);
  // The folder asked about is the program's own; a file there wins, in any letter case.
  std::string asked;
  ChooseConfigurationPath(exe, places, [&](const std::string& folder) {
    asked = folder;
    return false;
  });
  EXPECT_EQ(asked, bin);
  Write("Program Files/Velmoran/VELMORAN.ini", "[APPS]\r\n");
  EXPECT_EQ(ChooseConfigurationPath(exe, places, readOnly), beside);

  // Set Compiler makes the per-user folder, in a name of any script.
  const std::string perUser = appData + "\\Velmoran\\velmoran.INI";
  StoreToolPath(perUser, "DCC32", R"(C:\Program Files\Borland\DCC32.EXE)");
  EXPECT_EQ(Read(perUser), "[APPS]\r\nDCC32=C:\\Program Files\\Borland\\DCC32.EXE\r\n");
  ASSERT_TRUE(LoadConfiguration(perUser));
  EXPECT_EQ(LoadConfiguration(perUser)->compilerPath, R"(C:\Program Files\Borland\DCC32.EXE)");
}

// A folder is writable when a file can be made in it, whatever its
// read-only attribute (which Windows ignores for folders); nothing is left.
TEST_F(WindowsPlacesTest, AWritableFolderIsOneAFileCanBeMadeIn) {
  const std::string folder = Path("Grüße");
  std::filesystem::create_directory(FsPath(folder));
  EXPECT_TRUE(FolderWritable(folder));
  ASSERT_TRUE(::SetFileAttributesW(base::Wide(folder).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(FolderWritable(folder));
  ::SetFileAttributesW(base::Wide(folder).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(std::filesystem::is_empty(FsPath(folder)));
  EXPECT_FALSE(FolderWritable(Path("missing")));
}

TEST(WindowsPlaces, TheProgramsOwnPathAndTheCommandLinesLimit) {
  const std::string exe = ExecutablePath();
  EXPECT_TRUE(exe.ends_with("shell_tests.exe")) << exe;
  EXPECT_TRUE(FileExistsDated(exe));
  EXPECT_EQ(ProgramFilesFor(exe).iniPath, exe.substr(0, exe.size() - 4) + ".INI");
  // Every compiler is started by CreateProcessW: its whole command line counts.
  EXPECT_TRUE(SystemCommandLineLimits(false).windows);
  EXPECT_TRUE(SystemCommandLineLimits(true).windows);
}

// lazbuild set by path, or found as Windows finds a program (".exe" added).
TEST_F(WindowsPlacesTest, LazbuildTheOneSetElseTheOneOnThePath) {
  std::filesystem::create_directories(FsPath(Path("Lazarus Ü")));
  const std::string lazbuild = Write("Lazarus Ü/lazbuild.exe", "MZ");
  const ScopedEnv path(L"PATH", Path("Lazarus Ü"));
  EXPECT_EQ(FindLazbuild(lazbuild), lazbuild);
  EXPECT_EQ(FindLazbuild(Path("Lazarus Ü/gone.exe")), std::nullopt);
  EXPECT_EQ(FindLazbuild(Path("Lazarus Ü")), std::nullopt) << "a folder";
  const std::optional<std::string> found = FindLazbuild("");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->ends_with("lazbuild.exe")) << *found;
  EXPECT_TRUE(LookUpPath(*found).regular);
}

}  // namespace
}  // namespace velmoran::shell
