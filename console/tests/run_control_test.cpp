// Stopping runs with real process trees: the stand-in as the program, with
// a background process of its own that keeps the output open.
#include "console/run_control.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "console/os_calls.h"
#include "console/run_redirected.h"
#include "testing/case_name.h"

namespace velmoran::console {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// State and process group of a process from /proc; state '-' when it is gone.
struct ProcessInfo {
  char state = '-';
  pid_t group = 0;
};

ProcessInfo Inspect(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return {};
  // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
  std::istringstream rest(stat.substr(stat.rfind(')') + 1));
  ProcessInfo info;
  pid_t parent = 0;
  rest >> info.state >> parent >> info.group;
  return info;
}

// Processes of `group` that still run (a zombie has ended; one whose parent
// is not this test may stay a zombie until its parent looks).
std::vector<pid_t> LiveMembers(pid_t group) {
  std::vector<pid_t> live;
  DIR* proc = ::opendir("/proc");
  while (const dirent* e = ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    const ProcessInfo info = Inspect(pid);
    if (info.group == group && info.state != 'Z' && info.state != '-') live.push_back(pid);
  }
  ::closedir(proc);
  return live;
}

// Waits up to `limit` for the group to have no live member; a signal may
// take a moment to end a process.
bool GroupEndsWithin(pid_t group, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!LiveMembers(group).empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Our own child is reaped: no process, not even a zombie, has its number.
bool Reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A run on a thread of its own, as the window makes it.
class BackgroundRun {
 public:
  BackgroundRun(const std::string& params, RunControl* control) {
    worker_ = std::thread([this, params, control] {
      const LineCallback heard = [this](pid_t pid, const std::string& line) {
        if (first_.exchange(false)) started_.set_value({pid, line});
      };
      exitCode_ = control != nullptr ? RunRedirectedStoppable(VELMORAN_STANDIN, params, &list_, heard, *control)
                                     : RunRedirected(VELMORAN_STANDIN, params, &list_, heard);
    });
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  ~BackgroundRun() {
    if (worker_.joinable()) worker_.join();
  }

  // The program's pid and its first line, once it has written one.
  std::pair<pid_t, std::string> Started() { return startedFuture_.get(); }
  std::uint32_t Finish() {
    worker_.join();
    return exitCode_;
  }
  const Texts& Entries() const { return list_.lines; }

 private:
  std::atomic<bool> first_{true};
  std::promise<std::pair<pid_t, std::string>> started_;
  std::future<std::pair<pid_t, std::string>> startedFuture_ = started_.get_future();
  VectorLineList list_;
  std::uint32_t exitCode_ = 0;
  std::thread worker_;
};

struct StopCase {
  const char* name;
  std::string params;
  std::uint32_t exitCode;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class Stop : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stop, EndsTheWholeGroupAndKeepsTheLines) {
  RunControl control;
  BackgroundRun run(GetParam().params, &control);
  const auto [child, line] = run.Started();
  control.Stop();
  EXPECT_EQ(run.Finish(), GetParam().exitCode);
  ASSERT_FALSE(run.Entries().empty());
  EXPECT_EQ(run.Entries().front(), line) << "the lines read before the stop were lost";
  EXPECT_TRUE(Reaped(child)) << "the program was left behind";
  EXPECT_TRUE(GroupEndsWithin(child, 2s)) << "a background process of the program survived";
  control.Stop();  // after the run: nothing left to do, and no harm
}

INSTANTIATE_TEST_SUITE_P(
    RunControl, Stop,
    ::testing::Values(StopCase{"SilentChild", R"(emit up\r\n hang)", 128 + SIGTERM},
                      StopCase{"GrandchildHoldsTheOutput", "tree hang", 128 + SIGTERM},
                      // Both ignore SIGTERM: SIGKILL comes after two seconds.
                      StopCase{"SigtermIgnored", "ignore-term tree hang", 128 + SIGKILL}),
    testing::CaseName());

TEST(RunControl, StopBeforeTheStartStopsTheProgramOnceStarted) {
  RunControl control;
  control.Stop();
  EXPECT_TRUE(control.StopRequested());
  VectorLineList list;
  pid_t child = 0;
  const std::uint32_t code =
      RunRedirectedStoppable(VELMORAN_STANDIN, "hang", &list, [&](pid_t p, const std::string&) { child = p; }, control);
  EXPECT_EQ(code, 128U + SIGTERM);
  EXPECT_EQ(list.lines, Texts{""});
  EXPECT_TRUE(Reaped(child));
}

TEST(RunControl, ThrowingCallbackKillsASilentProgramBeforeTheErrorPassesOn) {
  pid_t child = 0;
  EXPECT_THROW(RunRedirected(VELMORAN_STANDIN, "tree hang", nullptr,
                             [&](pid_t p, const std::string&) {
                               child = p;
                               throw std::runtime_error("the window failed");
                             }),
               std::runtime_error);
  EXPECT_TRUE(Reaped(child)) << "the program was not reaped before the error passed on";
  EXPECT_TRUE(GroupEndsWithin(child, 2s)) << "its background process survived";
}

// The output limit: the bytes up to it stay, in the lines they make, and a
// run whose output passes it stops as Stop stops it, however much more the
// program has to say; output that only reaches it is all taken.
TEST(RunControl, OutputLimit) {
  const std::string line(78, 'x');
  struct Case {
    const char* name;
    std::string params;
    std::uint64_t limit;
    bool reached;
    std::size_t fullLines;  // 80-byte lines kept
    std::string last;       // the last entry
  };
  const Case cases[] = {
      // 80 GB: a program that would print for minutes.
      {"endless output, cut inside a line", "repeat 1000000000 80", 1000, true, 12, std::string(40, 'x')},
      {"endless output, cut after a line end", "repeat 1000000000 80", 800, true, 10, ""},
      {"output of exactly the limit", "repeat 10 80", 800, false, 10, ""},
      // The tenth line's CR comes and its LF does not: the CR rewrites the line.
      {"output one byte over", "repeat 10 80", 799, true, 9, ""},
      {"no limit", "repeat 10 80", 0, false, 10, ""},
  };
  for (const Case& c : cases) {
    RunControl control;
    control.SetOutputLimit(c.limit);
    VectorLineList list;
    const std::uint32_t code = RunRedirectedStoppable(VELMORAN_STANDIN, c.params, &list, nullptr, control);
    EXPECT_EQ(control.OutputLimitReached(), c.reached) << c.name;
    EXPECT_EQ(control.StopRequested(), c.reached) << c.name;
    if (!c.reached) {
      EXPECT_EQ(code, 0U) << c.name;
    }
    if (c.params.starts_with("repeat 1000000000")) {
      EXPECT_EQ(code, 128U + SIGTERM) << c.name;
    }
    ASSERT_EQ(list.lines.size(), c.fullLines + 1) << c.name;
    for (std::size_t i = 0; i < c.fullLines; ++i) EXPECT_EQ(list.lines[i], line) << c.name << ", line " << i;
    EXPECT_EQ(list.lines.back(), c.last) << c.name;
  }
}

// What a handler of SIGTERM, SIGINT or SIGHUP in the window would do.
extern "C" void StopEverything(int) { StopAllRuns(SIGKILL); }

TEST(StopAllRuns, FromASignalHandlerEndsRunningAndLeftRunningPrograms) {
  // A program left running by its run: output closed, still alive.
  pid_t leftRunning = 0;
  VectorLineList list;
  const std::uint32_t code = detail::RunRedirectedWith(
      detail::SystemOsCalls(), SystemLaunchHost(), VELMORAN_STANDIN, R"(emit up\r\n linger 60)", &list,
      [&](pid_t p, const std::string&) { leftRunning = p; }, 20ms);
  ASSERT_EQ(code, kStillActive);

  BackgroundRun run("tree hang", nullptr);
  const auto [child, line] = run.Started();

  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = StopEverything;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  ::raise(SIGUSR1);
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(run.Finish(), 128U + SIGKILL);
  EXPECT_TRUE(Reaped(child));
  EXPECT_TRUE(GroupEndsWithin(child, 2s));
  EXPECT_TRUE(GroupEndsWithin(leftRunning, 2s));
  // The reaper of the left-running program collects it.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (!Reaped(leftRunning) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(Reaped(leftRunning)) << "the left-running program stayed a zombie";
}

}  // namespace
}  // namespace velmoran::console
