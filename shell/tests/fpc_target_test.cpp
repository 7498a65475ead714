/*
 * Checks how a Free Pascal compiler is asked for its target platform and what the answer is used
 * for. ParseFpcTarget picks the target out of output lines, ProbeFpcTarget runs a compiler and
 * returns its answer, and FpcTargetQuestion does so beside the caller and reports through a
 * callback. RefreshState then names the program file after the target. Most compilers here are
 * small shell scripts written to a temporary folder, so they can fail, answer or hang as a test
 * needs.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "shell/fpc_target.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using compose::TargetPlatform;
using FpcTargetTest = testing::TempDirTest;

TEST(ParseFpcTarget, FirstLineWithTwoWords) {
  using Lines = std::vector<std::string>;
  // The error line has more than two words and is passed over, so the line after it counts. A
  // carriage return at the end does not become part of the cpu name.
  const std::pair<Lines, std::optional<TargetPlatform>> cases[] = {
      {{"linux x86_64"}, TargetPlatform{"linux", "x86_64"}},
      {{"win32 i386\r"}, TargetPlatform{"win32", "i386"}},
      {{"Error: Illegal parameter: -iTO", "win64 x86_64"}, TargetPlatform{"win64", "x86_64"}},
      {{"linux"}, std::nullopt},
      {{""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [lines, target] : cases) {
    EXPECT_EQ(ParseFpcTarget(lines), target) << (lines.empty() ? "" : lines.front());
  }
}

#ifdef VELMORAN_FPC
TEST(ProbeFpcTarget, AsksTheRealCompiler) {
  const std::optional<TargetPlatform> target = ProbeFpcTarget(VELMORAN_FPC);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->os, "linux");
#if defined(__x86_64__)
  EXPECT_EQ(target->cpu, "x86_64");
#endif
}
#endif

TEST_F(FpcTargetTest, ProbeOfACompilerThatFailsOrIsMissingGivesNothing) {
  // The answer is well formed, but the exit status of 1 makes it void.
  const std::string failing = dir_.Write("fpc", "#!/bin/sh\necho linux x86_64\nexit 1\n", 0755);
  EXPECT_EQ(ProbeFpcTarget(failing), std::nullopt);
  // The arguments go to stderr and the answer to stdout; the target has to come from the latter.
  const std::string answering = dir_.Write("ppc386", "#!/bin/sh\necho \"$@\" >&2\necho win32 i386\n", 0755);
  EXPECT_EQ(ProbeFpcTarget(answering), (TargetPlatform{"win32", "i386"}));
  EXPECT_EQ(ProbeFpcTarget(Path("missing/fpc")), std::nullopt);
}

TEST_F(FpcTargetTest, RefreshRunsTheFileFpcWrites) {
  compose::CompositionInput c;
  c.dialect = compose::Dialect::FreePascal;
  c.compilerPath = "fpc";
  c.sourcePath = Path("Hello.dpr");
  Write("Hello.dpr", "program Hello; begin end.");
  Write("Hello.EXE", "\x7f" "ELF");  // DCC32's target counts for nothing here
  Refresh r = RefreshState(c);
  EXPECT_EQ(r.targetExe, Path("Hello"));
  EXPECT_FALSE(r.runAvailable);
  EXPECT_TRUE(r.compileAvailable);
  // No syntax mode unless one is chosen: fpc compiles as `fpc file` does.
  EXPECT_EQ(r.composition.commandLine.substr(0, 13), "fpc -B- -vh -");

  Write("Hello", "\x7f" "ELF");
  EXPECT_TRUE(RefreshState(c).runAvailable);

  // Only the expected name changes with the target; Hello.exe need not exist for it.
  c.target = {"win64", "x86_64"};
  EXPECT_EQ(RefreshState(c).targetExe, Path("Hello.exe"));
}

}  // namespace
}  // namespace velmoran::shell

namespace velmoran::shell {
namespace {

using QuestionTest = testing::TempDirTest;

// Signal 0 delivers nothing and only tests whether the process exists. A process that has ended
// but was not yet waited for still exists, so false also means that it was reaped.
bool Running(pid_t pid) { return ::kill(pid, 0) == 0; }

// The pid a stand-in compiler wrote to `file`, once it has.
pid_t PidFrom(const std::string& file) {
  // Waits up to 1000 times 10 ms, about ten seconds. The closing newline shows that the number is
  // complete; 0 means that none came.
  for (int i = 0; i < 1000; ++i) {
    const std::string text = testing::TempDir::Read(file);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// A compiler that never answers holds nothing up: the question runs beside
// the caller, and stopping or dropping it ends the questioned process.
TEST_F(QuestionTest, AHungCompilerIsStoppedOrEndedWithTheQuestion) {
  // The pid is written under another name and then moved, so a reader does not see half of it.
  // exec keeps the pid for sleep, which makes it the number of the very process that hangs.
  const std::string fpc = dir_.Write("fpc", "#!/bin/sh\necho $$ > \"$0.pid.tmp\"\nmv \"$0.pid.tmp\" \"$0.pid\"\nexec sleep 600\n", 0755);
  // The first round stops the question and then drops it, the second only drops it at the end of
  // the inner block.
  for (const bool stopFirst : {true, false}) {
    std::atomic<int> answers = 0;
    pid_t pid = 0;
    {
      FpcTargetQuestion question(fpc, [&] { ++answers; });
      pid = PidFrom(fpc + ".pid");
      ASSERT_GT(pid, 0);
      EXPECT_TRUE(Running(pid));
      // An empty outer optional means that there is no answer yet. After Stop the outer one is
      // filled and the inner one empty: the question is over without a target.
      EXPECT_EQ(question.Answer(), std::nullopt);
      if (stopFirst) {
        question.Stop();
        for (int i = 0; i < 1000 && answers == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(question.Answer(), std::make_optional(std::optional<TargetPlatform>()));
      }
    }
    // The callback has run exactly once by the time the question is destroyed, with or without
    // Stop.
    EXPECT_EQ(answers, 1) << stopFirst;
    // Reaped by the question's run: the number names no process of ours.
    EXPECT_FALSE(Running(pid)) << stopFirst;
    // Otherwise the second round could read the pid of the first.
    std::remove((fpc + ".pid").c_str());
  }
}

TEST_F(QuestionTest, AnAnswerArrivesThroughTheCallback) {
  const std::string fpc = dir_.Write("fpc", "#!/bin/sh\necho win32 i386\n", 0755);
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  // The callback uses the mutex, the condition and the flag, so they are declared before the
  // question and outlive it.
  FpcTargetQuestion question(fpc, [&] {
    const std::lock_guard lock(mutex);
    answered = true;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  // The predicate covers an answer that came before the wait began.
  done.wait(lock, [&] { return answered; });
  EXPECT_EQ(question.Answer(), std::optional<std::optional<TargetPlatform>>(TargetPlatform{"win32", "i386"}));
  EXPECT_EQ(FpcTargetNote("/opt/fpc/bin/fpc"),
            "Velmoran: /opt/fpc/bin/fpc did not tell its target within 3 seconds; the target is taken as "
            "linux x86_64, this machine's own.");
}

}  // namespace
}  // namespace velmoran::shell
