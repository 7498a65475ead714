// The runner with Windows programs, through a real Wine in a Wine prefix
// made for this run in a temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "console/run_redirected.h"
#include "testing/capture.h"
#include "testing/case_name.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;

// Runs a Wine tool to its end with its output discarded.
int RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

class WinePrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("WINEPREFIX", (prefix_.Path("prefix")).c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    // A server that stays for the whole run spares every test its start.
    RunQuietly({"wineserver", "-p"});
    ASSERT_EQ(RunQuietly({"wineboot", "-i"}), 0) << "wineboot failed";
  }
  void TearDown() override { RunQuietly({"wineserver", "-k"}); }

 private:
  testing::TempDir prefix_;
};

using testing::Capture;
using testing::Captured;

struct TwinCase {
  const char* name;
  const char* params;
};
void PrintTo(const TwinCase& c, std::ostream* out) { *out << c.name; }

class Twins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(Twins, WindowsProgramThroughWineMatchesItsNativeTwin) {
  const Captured native = Capture(VELMORAN_STANDIN, GetParam().params);
  const Captured windows = Capture(VELMORAN_WIN_STANDIN, GetParam().params);
  EXPECT_EQ(windows.entries, native.entries);
  EXPECT_EQ(windows.heard, native.heard);
  EXPECT_EQ(windows.exitCode, native.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Twins,
    ::testing::Values(TwinCase{"CrLf", R"(emit one\r\ntwo\r\n)"},
                      TwinCase{"ProgressCounters", R"(emit 1%\r2%\r3%\r\n)"},
                      TwinCase{"LfOnly", R"(emit a\nb\nc\n)"}, TwinCase{"NoOutput", ""},
                      TwinCase{"NulByte", R"(emit ab\0cd\r\n)"}, TwinCase{"Line600", "repeat 1 602"},
                      TwinCase{"FiveMegabytes", "repeat 65536 80"},
                      TwinCase{"Exit7", R"(emit done\r\n exit 7)"}, TwinCase{"Exit255", "exit 255"},
                      TwinCase{"ArgumentsByWindowsRules", R"(args -B "-UC:\My Units" a\\b "say ""hi""" -$O+)"}),
    testing::CaseName());

TEST(Wine, BareNameIsSearchedWithExe) {
  const testing::TempDir dir;
  std::filesystem::copy_file(VELMORAN_WIN_STANDIN, dir.Path("DCC32.EXE"));
  const Captured c = Capture(dir.Path("DCC32"), R"(emit hi\r\n exit 2)");
  EXPECT_EQ(c.entries, (Texts{"hi", ""}));
  EXPECT_EQ(c.exitCode, 2U);
}

TEST(Wine, BatchFileRunsThroughTheCommandInterpreter) {
  const testing::TempDir dir;
  const std::string batch =
      dir.Write("Build Me.Bat", "@echo off\r\necho hello %1\r\necho second line\r\nexit /b 3\r\n");
  const Captured c = Capture(batch, "world");
  EXPECT_EQ(c.entries, (Texts{"hello world", "second line", ""}));
  EXPECT_EQ(c.exitCode, 3U);
}

TEST(Wine, GuiProgramIsRefused) {
  EXPECT_THROW(Capture(VELMORAN_WIN_GUI, ""), InOutError);
}

}  // namespace
}  // namespace velmoran::console

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new velmoran::console::WinePrefix);
  return RUN_ALL_TESTS();
}
