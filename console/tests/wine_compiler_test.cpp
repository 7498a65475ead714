// A real Windows command-line compiler under Wine: Free Pascal's ppcx64.exe
// for win64 (cross-built by scripts/build-win64-fpc), in a Wine prefix of
// this run's own that starts cold, with no Wine server running. The tests
// run in order: the first ones meet the prefix as a user's first compile
// does.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/errors.h"
#include "compose/compose.h"
#include "console/line_store.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "console/wine_keeper.h"
#include "console/wine_paths.h"
#include "shell/fpc_target.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"
#include "test_support.h"

extern char** environ;

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kCompiler = VELMORAN_WIN64_FPC "/ppcx64.exe";
const std::string kUnits = VELMORAN_WIN64_FPC "/units";

testing::TempDir* work = nullptr;

class ColdPrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    work = &dir_;
    // Not made: the first Windows program makes it, as for a new user.
    ::setenv("WINEPREFIX", dir_.Path("prefix").c_str(), 1);
    ASSERT_FALSE(WineServerRunning(WinePrefix()));
  }
  void TearDown() override {
    RunWineTool({"wineserver", "-k"}, WinePrefix());
    work = nullptr;
  }

 private:
  testing::TempDir dir_;
};

struct Outcome {
  std::uint32_t exitCode = 0;
  Texts lines;
  bool stopped = false;  // by the watchdog: the output never ended
};

// A run that must end on its own: stopped after `limit` otherwise, so that
// a run held open by a Wine service fails the test instead of hanging it.
template <typename Run>
Outcome Within(std::chrono::seconds limit, Run run) {
  LineStore store;
  RunControl control;
  auto done = std::async(std::launch::async, [&] { return run(&store, control); });
  Outcome o;
  o.stopped = done.wait_for(limit) != std::future_status::ready;
  if (o.stopped) control.Stop();
  o.exitCode = done.get();
  for (std::size_t i = 0; i < store.Count(); ++i) o.lines.push_back(store.Line(i));
  return o;
}

std::string Joined(const Texts& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Runs a program with its output on /dev/null and waits at most `limit`.
int RunQuietly(const std::vector<std::string>& args, const std::string& folder, std::chrono::seconds limit) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(50ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* kHello = "program hello;\nbegin\n  writeln('Hello from win64');\nend.\n";

// No server, no keeper (a run by itself): the run brings Wine's services up
// apart from itself, so its output ends with the compiler. The prefix is
// made here, which takes Wine half a minute.
TEST(ColdWine, FirstRunInANewPrefixEnds) {
  const Outcome o = Within(180s, [](LineList* lines, RunControl& control) {
    return RunRedirectedStoppable(kCompiler, "-iV", lines, {}, control);
  });
  EXPECT_FALSE(o.stopped) << "the output never ended: " << Joined(o.lines);
  EXPECT_EQ(o.exitCode, 0U);
  EXPECT_EQ(o.lines, (Texts{"3.2.2", ""}));
  // That session ends by itself once its programs have; the next tests meet
  // the prefix with no server, as after a login.
  RunWineTool({"wineserver", "-w"}, WinePrefix());
  EXPECT_FALSE(WineServerRunning(WinePrefix()));
}

WineKeeper* keeper = nullptr;

// The window's order: the target question brings Wine up through the
// keeper and asks once it is up; its answer counts however late it is.
TEST(ColdWine, TargetQuestionAsksOnceWineIsUpAndTheServerIsKept) {
  static WineKeeper windowKeeper;
  keeper = &windowKeeper;
  std::promise<void> answered;
  shell::FpcTargetQuestion question(
      kCompiler, [&] { answered.set_value(); },
      [](const RunControl& control) { keeper->BeforeRun(kCompiler, &control); });
  ASSERT_EQ(answered.get_future().wait_for(120s), std::future_status::ready);
  EXPECT_EQ(question.Answer(), std::optional(std::optional(compose::TargetPlatform{"win64", "x86_64"})));
  EXPECT_TRUE(question.AskedAt().has_value());
  EXPECT_TRUE(keeper->OwnsServer());
  EXPECT_TRUE(WineServerRunning(WinePrefix()));
}

// Both dialects' runs of a compile: they end with the compiler, and the
// output keeps its final empty entry after the last CR LF.
TEST(ColdWine, CompilesEndWithTheCompilerAndKeepTheFinalEmptyEntry) {
  ASSERT_NE(keeper, nullptr);
  const std::string folder = work->Path("hello");
  std::filesystem::create_directories(folder);
  work->Write("hello/hello.pas", kHello);
  const std::string units = "-Fu" + kUnits;
  struct Case {
    const char* name;
    std::function<std::uint32_t(LineList*, RunControl&)> run;
  };
  const Case cases[] = {
      {"argument list", [&](LineList* lines, RunControl& control) {
         return RunRedirectedArguments({kCompiler, "-l", "-viwn", units, "hello.pas"}, lines, {}, &control, folder);
       }},
      {"parameter string", [&](LineList* lines, RunControl& control) {
         return RunRedirectedStoppable(kCompiler, "-l -viwn " + units + " hello.pas", lines, {}, control, folder);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder + "/hello.exe");
    keeper->BeforeRun(kCompiler);
    const Outcome o = Within(60s, c.run);
    EXPECT_FALSE(o.stopped) << "the output never ended";
    EXPECT_EQ(o.exitCode, 0U) << Joined(o.lines);
    ASSERT_GE(o.lines.size(), 2U);
    EXPECT_EQ(o.lines.back(), "");
    EXPECT_NE(o.lines[o.lines.size() - 2].find(" lines compiled"), std::string::npos) << Joined(o.lines);
    EXPECT_TRUE(std::filesystem::exists(folder + "/hello.exe"));
  }
  // The program runs under Wine and says its line.
  const Outcome ran = Within(60s, [&](LineList* lines, RunControl& control) {
    return RunRedirectedStoppable(folder + "/hello.exe", "", lines, {}, control, folder);
  });
  EXPECT_EQ(ran.lines, (Texts{"Hello from win64", ""}));
}

// A program compiled here that prints every argument its runtime read, one
// in brackets a line: Free Pascal's runtime reads back exactly the words
// the run was given, blanks, empty words and trailing backslashes
// included; a word with a double quote is refused before anything runs.
TEST(ColdWine, ArgumentsReachThePascalRuntimeExactly) {
  ASSERT_NE(keeper, nullptr);
  const std::string folder = work->Path("echo");
  std::filesystem::create_directories(folder);
  work->Write("echo/echo.pas",
              "program echo;\nvar i: longint;\nbegin\n  for i := 1 to paramcount do writeln('[', paramstr(i), ']');\nend.\n");
  keeper->BeforeRun(kCompiler);
  const Outcome built = Within(60s, [&](LineList* lines, RunControl& control) {
    return RunRedirectedArguments({kCompiler, "-Fu" + kUnits, "echo.pas"}, lines, {}, &control, folder);
  });
  ASSERT_EQ(built.exitCode, 0U) << Joined(built.lines);
  const Texts words = {"a b", "", R"(C:\p q\)", "-Fu/tmp/x y/z", "tab\there", "-Fi/a;/b c", "plain"};
  Texts argv{folder + "/echo.exe"};
  argv.insert(argv.end(), words.begin(), words.end());
  const Outcome o = Within(60s, [&](LineList* lines, RunControl& control) {
    return RunRedirectedArguments(argv, lines, {}, &control, folder);
  });
  EXPECT_EQ(o.lines, (Texts{"[a b]", "[]", R"([C:\p q\])", R"([-FuZ:\tmp\x y\z])", "[tab\there]",
                            R"([-FiZ:\a;Z:\b c])", "[plain]", ""}));
  EXPECT_THROW(RunRedirectedArguments({folder + "/echo.exe", R"(-dX"Y)"}, nullptr, {}), InOutError);
}

// The exported GNU makefile and the saved shell script build as the window
// does: through Wine, with the paths in drive form.
TEST(ColdWine, MakefileAndScriptBuildThroughWine) {
  ASSERT_NE(keeper, nullptr);
  const std::string folder = work->Path("made here");
  std::filesystem::create_directories(folder);
  work->Write("made here/hello.pas", kHello);
  compose::CompositionInput input;
  input.dialect = compose::Dialect::FreePascal;
  input.target = {"win64", "x86_64"};
  input.compilerPath = kCompiler;
  input.sourcePath = folder + "/hello.pas";
  input.options[compose::TargetButton::Unit] = false;
  input.options[compose::TargetButton::Program] = true;
  input.unitDirectories.Add(kUnits);
  input.throughWine = shell::WineStartFor(kCompiler);
  ASSERT_TRUE(input.throughWine.has_value());
  const compose::Composition c = compose::Compose(input);
  ASSERT_EQ(c.makefileError, "");
  work->Write("made here/Makefile", compose::MakefileBytes(input.dialect, c.makefile));
  keeper->BeforeRun(kCompiler);
  EXPECT_EQ(RunQuietly({"make"}, folder, 60s), 0);
  EXPECT_TRUE(std::filesystem::exists(folder + "/hello.exe"));

  std::filesystem::remove(folder + "/hello.exe");
  const std::string script = work->Write("build.sh", compose::BatchFileBytes(input, c.commandLine), 0755);
  EXPECT_EQ(RunQuietly({script}, work->Path(""), 60s), 0);
  EXPECT_TRUE(std::filesystem::exists(folder + "/hello.exe"));
}

// Stop during a long compile (the compiler building itself): nothing of
// the compile is left running.
TEST(ColdWine, StopDuringALongCompileLeavesNothingRunning) {
  ASSERT_NE(keeper, nullptr);
  const std::string source = VELMORAN_FPC_SOURCES "/compiler";
  const std::string out = work->Path("long");
  std::filesystem::create_directories(out);
  std::vector<std::string> argv = {kCompiler, "-Twin64", "-Px86_64", "-n", "-dx86_64", "-Sg", "-vi",
                                   "-Fu" + kUnits, "-FU" + out, "-Fi" VELMORAN_WIN64_FPC "/work/msg"};
  for (const char* dir : {"x86_64", "x86", "systems", "."}) {
    argv.push_back("-Fi" + source + "/" + dir);
    argv.push_back("-Fu" + source + "/" + dir);
  }
  argv.push_back(source + "/pp.pas");
  keeper->BeforeRun(kCompiler);
  LineStore store;
  RunControl control;
  auto done = std::async(std::launch::async, [&] {
    return RunRedirectedArguments(argv, &store, {}, &control, out);
  });
  // Well into the compile: a dozen units compiled.
  for (int i = 0; i < 600 && store.Count() < 12; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_GE(store.Count(), 12U) << "the compile did not get going";
  EXPECT_EQ(done.wait_for(0s), std::future_status::timeout) << "over before the stop";
  control.Stop();
  ASSERT_EQ(done.wait_for(30s), std::future_status::ready) << "the stop did not end the run";
  done.get();
  for (int i = 0; i < 50 && testing::CountProcessesWith("ppcx64.exe") != 0; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(testing::CountProcessesWith("ppcx64.exe"), 0);
  EXPECT_TRUE(WineServerRunning(WinePrefix())) << "the kept server went with the compile";
}

// A server that has gone (ended by hand) is looked for again at the next
// Windows run, and a new one is kept.
TEST(ColdWine, KeeperStartsAServerAgainWhenItHasGone) {
  ASSERT_NE(keeper, nullptr);
  RunWineTool({"wineserver", "-k"}, WinePrefix());
  RunWineTool({"wineserver", "-w"}, WinePrefix());
  ASSERT_FALSE(WineServerRunning(WinePrefix()));
  keeper->BeforeRun(kCompiler);
  EXPECT_TRUE(WineServerRunning(WinePrefix()));
  const Outcome o = Within(60s, [](LineList* lines, RunControl& control) {
    return RunRedirectedStoppable(kCompiler, "-iV", lines, {}, control);
  });
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(o.lines, (Texts{"3.2.2", ""}));
  keeper->Stop();
  EXPECT_FALSE(WineServerRunning(WinePrefix()));
}

}  // namespace
}  // namespace velmoran::console

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new velmoran::console::ColdPrefix);
  return RUN_ALL_TESTS();
}
