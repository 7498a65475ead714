// The runner with Windows programs, through a real Wine in a Wine prefix
// made for this run in a temporary folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/errors.h"
#include "console/launch.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "console/wine_keeper.h"
#include "console/wine_paths.h"
#include "testing/capture.h"
#include "testing/case_name.h"
#include "testing/temp_dir.h"
#include "test_support.h"

extern char** environ;

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;

class TestWinePrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("WINEPREFIX", (prefix_.Path("prefix")).c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    // A server that stays for the whole run spares every test its start.
    RunWineTool({"wineserver", "-p"}, WinePrefix());
    ASSERT_EQ(RunWineTool({"wineboot", "-i"}, WinePrefix()), 0) << "wineboot failed";
  }
  void TearDown() override { RunWineTool({"wineserver", "-k"}, WinePrefix()); }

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

// The command line the stand-in saw, "\"<its Windows path>\" " left off.
std::string CommandLineSeen(const std::string& params) {
  const Captured c = Capture(VELMORAN_WIN_STANDIN, "cmdline " + params);
  EXPECT_EQ(c.exitCode, 0U);
  const std::string program = "\"" + SystemLaunchHost().WindowsPath(VELMORAN_WIN_STANDIN) + "\" cmdline ";
  if (c.entries.size() != 2 || !c.entries[0].starts_with(program)) return "unexpected: " + ::testing::PrintToString(c.entries);
  return c.entries[0].substr(program.size());
}

TEST(Wine, ProgramSeesTheExactCommandLineWithDrivePaths) {
  const std::string driveC = WinePrefix() + "/drive_c";
  const std::pair<std::string, std::string> cases[] = {
      // The unit entry whose closing backslash once swallowed the source.
      {R"(-B -U"C:\Program Files\Lib\" "/home/me/src/Hello.dpr")",
       R"(-B -U"C:\Program Files\Lib\" "Z:\home\me\src\Hello.dpr")"},
      {"-I/usr/inc;/opt/x; -U" + driveC + "/lib;rel -$O+  a\\b",
       R"(-IZ:\usr\inc;Z:\opt\x; -UC:\lib;rel -$O+  a\b)"},
      {R"("say ""hi""" "unbalanced)", R"("say ""hi""" "unbalanced)"},
      // Lines as Wine itself quotes them, which go without the launcher.
      {R"(plain "a b" "c:\p q\\" q\"r "")", R"(plain "a b" "c:\p q\\" q\"r "")"},
      {"-B /src/Hello.dpr", R"(-B Z:\src\Hello.dpr)"},
  };
  for (const auto& [params, seen] : cases) EXPECT_EQ(CommandLineSeen(params), seen) << params;
}

// The launcher run by itself (as "wine exact_launch.exe", its standard
// error on a pipe), told to start a program that is not there: it says why
// and ends with 127.
TEST(Wine, LauncherThatCannotStartTheProgramSaysSo) {
  const std::optional<std::string> launcher = SystemLaunchHost().FindExactLauncher();
  ASSERT_TRUE(launcher);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::vector<std::string> environment = {
      std::string(kExactProgramVariable) + "=" + HexBytes(R"(C:\nowhere\none.exe)"),
      std::string(kExactCommandLineVariable) + "=" + HexBytes("none.exe x")};
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string wine = "wine";
  std::string program = *launcher;
  char* argv[] = {wine.data(), program.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawnp(&child, "wine", &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 127);
  // A Windows program's text line: CR LF.
  EXPECT_EQ(said, "exact_launch: the program could not be started (error 3)\r\n");
}

// Through the exact launcher (the two blanks Wine would not write keep it)
// and without it.
TEST(Wine, EndingTheProcessGroupEndsTheProgram) {
  for (const bool launcher : {true, false}) {
    SCOPED_TRACE(launcher ? "through the launcher" : "without the launcher");
    // Started as the runner starts it, but as the leader of its own group.
    const std::string marker = std::to_string(::getpid()) + (launcher ? "4242" : "4243");
    const LaunchPlan plan = PlanLaunch(VELMORAN_WIN_STANDIN,
                                       std::string(R"(emit ready\r\n)") + (launcher ? "  " : " ") + "linger 30 exit " + marker,
                                       SystemLaunchHost());
    ASSERT_EQ(plan.environment.size(), launcher ? 2U : 0U) << "no exact launcher";
    for (const auto& [name, value] : plan.environment) ::setenv(name.c_str(), value.c_str(), 1);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : plan.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (const auto& [name, value] : plan.environment) ::unsetenv(name.c_str());
    ::close(out[1]);
    char ready[7] = {};
    ASSERT_EQ(::read(out[0], ready, 6), 6);
    ::close(out[0]);
    EXPECT_STREQ(ready, "ready\r");
    EXPECT_EQ(testing::CountProcessesWith(marker), 1) << "the program runs as a process of its own";

    ::kill(-pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int i = 0; i < 50 && testing::CountProcessesWith(marker) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(testing::CountProcessesWith(marker), 0) << "the program outlived its group";
  }
}

TEST(Wine, KeeperLeavesAServerItDidNotStart) {
  // The run's environment started a server before us: it is not ours to end.
  ASSERT_TRUE(WineServerRunning(WinePrefix()));
  WineKeeper keeper;
  keeper.KeepWarm();
  EXPECT_FALSE(keeper.OwnsServer());
  keeper.Stop();
  EXPECT_TRUE(WineServerRunning(WinePrefix()));
}

TEST(Wine, KeeperStartsAndEndsItsOwnServer) {
  // A second prefix of our own, with no server yet; made by the first run in it.
  const testing::TempDir dir;
  const std::string saved = WinePrefix();
  ::setenv("WINEPREFIX", dir.Path("second").c_str(), 1);
  std::filesystem::create_directory(dir.Path("second"));
  EXPECT_FALSE(WineServerRunning(dir.Path("second")));
  {
    WineKeeper keeper;
    keeper.BeforeRun(VELMORAN_STANDIN);  // a native program needs no Wine
    EXPECT_FALSE(keeper.OwnsServer());
    keeper.BeforeRun(VELMORAN_WIN_STANDIN);
    EXPECT_TRUE(keeper.OwnsServer());
    EXPECT_TRUE(WineServerRunning(dir.Path("second")));
  }  // the window closes
  EXPECT_FALSE(WineServerRunning(dir.Path("second")));
  ::setenv("WINEPREFIX", saved.c_str(), 1);
}

// A FIFO where Wine keeps a file of the prefix's server (the prefix's
// "wineserver", the server's lock) is never waited on: the keeper gives up
// at once, saying why, and nothing opened it for reading.
TEST(Wine, KeeperGivesUpOnAPrefixFileThatIsAFifo) {
  const testing::TempDir dir;
  const std::string saved = WinePrefix();
  const std::string prefix = dir.Path("fifo prefix");
  std::filesystem::create_directory(prefix);
  struct stat st {};
  ASSERT_EQ(::stat(prefix.c_str(), &st), 0);
  char server[64];
  std::snprintf(server, sizeof server, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::string lockFolder = "/tmp/.wine-" + std::to_string(::getuid()) + server;
  const struct {
    const char* name;
    std::string fifo;
  } cases[] = {{"the prefix's wineserver file", prefix + "/wineserver"}, {"the server's lock", lockFolder + "/lock"}};
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::create_directories(std::filesystem::path(k.fifo).parent_path());
    ASSERT_EQ(::mkfifo(k.fifo.c_str(), 0600), 0);
    // A writer that finds a reader there unblocks it, and tells.
    std::atomic<bool> opened = false;
    std::atomic<bool> done = false;
    std::thread watcher([&] {
      for (int i = 0; i < 600 && !done; ++i) {
        const int fd = ::open(k.fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          opened = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    WineKeeper keeper;
    const auto started = std::chrono::steady_clock::now();
    try {
      keeper.KeepWarm();
      ADD_FAILURE() << "no refusal";
    } catch (const InOutError& error) {
      EXPECT_EQ(std::string(error.what()), "Wine cannot be used: " + k.fifo + " is not a regular file");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(keeper.OwnsServer());
    done = true;
    watcher.join();
    EXPECT_FALSE(opened);
    std::filesystem::remove(k.fifo);
  }
  std::filesystem::remove_all(lockFolder);
  ::setenv("WINEPREFIX", saved.c_str(), 1);
}

// Our server ended by someone else and another started in its place: that
// one is another program's, and closing leaves it running.
TEST(Wine, KeeperEndsOnlyTheServerItStarted) {
  const testing::TempDir dir;
  const std::string saved = WinePrefix();
  const std::string prefix = dir.Path("replaced");
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  {
    WineKeeper keeper;
    keeper.KeepWarm();
    ASSERT_TRUE(keeper.OwnsServer());
    const pid_t ours = WineServerPid(prefix);
    ASSERT_GT(ours, 0);
    ASSERT_EQ(RunWineTool({"wineserver", "-k"}, prefix), 0);
    for (int i = 0; i < 100 && WineServerRunning(prefix); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(RunWineTool({"wineserver", "-p"}, prefix), 0);
    ASSERT_TRUE(WineServerRunning(prefix));
    EXPECT_NE(WineServerPid(prefix), ours);
  }  // the window closes
  EXPECT_TRUE(WineServerRunning(prefix));
  RunWineTool({"wineserver", "-k"}, prefix);
  ::setenv("WINEPREFIX", saved.c_str(), 1);
}

// The window closes two seconds into making a new prefix: the close waits
// until Wine has finished it, so the prefix is whole (its registry as long
// as a prefix made undisturbed) and later runs use it as it is.
TEST(Wine, ClosingWhileANewPrefixIsMadeLeavesItWhole) {
  const testing::TempDir dir;
  const std::string saved = WinePrefix();
  const std::string prefix = dir.Path("new");
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  {
    WineKeeper keeper;
    RunControl control;
    std::thread run([&] { keeper.KeepWarm(&control); });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    control.Stop();
    run.join();
  }  // the window closes
  const auto size = [](const std::string& file) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    return error ? std::uintmax_t{0} : bytes;
  };
  const std::uintmax_t whole = size(saved + "/system.reg");
  ASSERT_GT(whole, 100000u);
  EXPECT_GT(size(prefix + "/system.reg"), whole * 9 / 10);
  EXPECT_GT(size(prefix + "/user.reg"), size(saved + "/user.reg") * 9 / 10);
  EXPECT_FALSE(WineServerRunning(prefix));
  ::setenv("WINEPREFIX", saved.c_str(), 1);
}

// A Windows program started in a folder sees that folder in the prefix's
// drive form, as Run starts a program in its own folder.
TEST(Wine, ProgramStartedInAFolderSeesItInDriveForm) {
  testing::TempDir dir;
  const std::string folder = dir.Path("run here");
  std::filesystem::create_directory(folder);
  RunControl control;
  VectorLineList lines;
  EXPECT_EQ(RunRedirectedStoppable(VELMORAN_WIN_STANDIN, "cwd", &lines, nullptr, control, folder), 0u);
  std::string expected = "Z:" + folder;
  for (char& c : expected) c = c == '/' ? '\\' : c;
  ASSERT_FALSE(lines.lines.empty());
  EXPECT_EQ(lines.lines[0], expected);
}

TEST(Wine, GuiProgramIsRefused) {
  EXPECT_THROW(Capture(VELMORAN_WIN_GUI, ""), InOutError);
}

}  // namespace
}  // namespace velmoran::console

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new velmoran::console::TestWinePrefix);
  return RUN_ALL_TESTS();
}
