#include "console/run_redirected.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/errors.h"
#include "console/os_calls.h"
#include "console/run_control.h"
#include "test_support.h"
#include "testing/capture.h"
#include "testing/case_name.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

using testing::Captured;

// The stand-in's output for `params`.
Captured Capture(const std::string& params) { return testing::Capture(VELMORAN_STANDIN, params); }

// True once `pid` is gone altogether: ended and reaped.
bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
  // Signal 0 sends nothing and only asks whether the pid exists. A zombie still has its pid, so
  // ESRCH comes only after someone has reaped the child; another error, such as EPERM, would mean
  // that the process exists.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Entries are the list as it stands at the end, so text rewritten after a lone CR is absent from
// them.
struct OutputCase {
  const char* name;
  std::string params;
  Texts entries;
  std::uint32_t exitCode;
};
// GoogleTest finds this overload by its argument type and prints the short name instead of the
// bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }


class Outputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Outputs, LinesAndExitCode) {
  const Captured c = Capture(GetParam().params);
  EXPECT_EQ(c.entries, GetParam().entries);
  EXPECT_EQ(c.exitCode, GetParam().exitCode);
}

// Output that ends in CR LF leaves a closing empty entry, and so does no output at all. The size
// given to repeat includes the CR LF: 602 bytes are 600 x's, which split into entries of 256, 256
// and 88. A program ended by signal n gives 128 + n, so signal 9 gives 137. In the arguments case
// a doubled quote inside quotes becomes one quote, while backslashes that precede no quote stay as
// they are.
INSTANTIATE_TEST_SUITE_P(
    StandIn, Outputs,
    ::testing::Values(
        OutputCase{"CrLf", R"(emit one\r\ntwo\r\n)", {"one", "two", ""}, 0},
        OutputCase{"ProgressCounters", R"(emit 1%\r2%\r3%\r\n)", {"3%", ""}, 0},
        OutputCase{"LfOnly", R"(emit a\nb\nc\n)", {"abc"}, 0},
        OutputCase{"NoOutput", "", {""}, 0},
        OutputCase{"StandardErrorNotRead", R"(emit a\r\n err b\r\n emit c\r\n)", {"a", "c", ""}, 0},
        OutputCase{"NulByte", R"(emit ab\0cd\r\n)", {"ab", ""}, 0},
        OutputCase{"Line600", "repeat 1 602",
                   {std::string(256, 'x'), std::string(256, 'x'), std::string(88, 'x'), ""}, 0},
        OutputCase{"Exit7", R"(emit done\r\n exit 7)", {"done", ""}, 7},
        OutputCase{"Exit255", "exit 255", {""}, 255},
        OutputCase{"KilledBySigkill", R"(emit last\r\n signal 9)", {"last", ""}, 128 + 9},
        OutputCase{"KilledBySigterm", "signal 15", {""}, 128 + 15},
        OutputCase{"ArgumentsByWindowsRules", R"(args -B "-UC:\My Units" a\\b "say ""hi""")",
                   {"[-B]", R"([-UC:\My Units])", R"([a\\b])", "[say \"hi\"]", ""}, 0}),
    testing::CaseName());

// 65536 lines of 80 bytes are 5242880 bytes, far more than a pipe holds by default, so the program
// can finish only while the run keeps reading. The closing empty entry makes 65537, and the
// callback hears just as many because no line is rewritten.
TEST(RunRedirected, FiveMegabytes) {
  const Captured c = Capture("repeat 65536 80");
  ASSERT_EQ(c.entries.size(), 65537U);
  EXPECT_EQ(c.entries.front(), std::string(78, 'x'));
  EXPECT_EQ(c.entries[65535], std::string(78, 'x'));
  EXPECT_EQ(c.entries.back(), "");
  EXPECT_EQ(c.heard.size(), 65537U);
}

// With no list the callback is the sole receiver. It must still hear "1", which a list would have
// lost when "2" replaced it.
TEST(RunRedirected, CallbackGetsTheChildAndEveryFlush) {
  Texts heard;
  pid_t process = 0;
  const std::uint32_t code = RunRedirected(VELMORAN_STANDIN, R"(emit 1\r2\r\n exit 3)", nullptr,
                                           [&](pid_t p, const std::string& line) {
                                             process = p;
                                             heard.push_back(line);
                                           });
  EXPECT_EQ(code, 3U);
  EXPECT_EQ(heard, (Texts{"1", "2", ""}));
  EXPECT_GT(process, 0);
  EXPECT_NE(process, ::getpid());
}

// An argument list reaches the program as it is: blanks, quotes and
// backslashes are never split or folded by the Windows rule.
TEST(RunRedirected, ArgumentListReachesTheProgramUnsplit) {
  VectorLineList list;
  // The first element is the program and "args" tells it to print each later argument in brackets.
  // The brackets make the empty argument visible as [] and show that "a b" arrived as one.
  const std::uint32_t code = RunRedirectedArguments(
      Texts{VELMORAN_STANDIN, "args", "a b", R"("q")", R"(c:\x\)", "", "-Fu/dir with space"},
      &list, {});
  EXPECT_EQ(code, 0U);
  EXPECT_EQ(list.lines, (Texts{"[a b]", R"(["q"])", R"([c:\x\])", "[]", "[-Fu/dir with space]", ""}));

  const testing::TempDir dir;
  const std::string text = dir.Write("notes.txt", "hello");
  testing::ExpectThrowWithMessage<InOutError>([&] { RunRedirectedArguments(Texts{text, "x"}, &list, {}); },
                                              text + " has invalid file extension", "ran a text file");
  // An empty list names no program to start, and it is refused with the same error type as a file
  // that cannot be run.
  EXPECT_THROW(RunRedirectedArguments(Texts{}, &list, {}), InOutError);
}

// Checks both the number and the full text. ENOENT, for example, must read "System Error.  Code:
// 2.", then CR LF, then the system's own words; the two blanks after "Error." belong to the
// format.
void ExpectOsError(const std::function<void()>& run, int code, const std::string& text) {
  if (const auto e = testing::CatchError<OsError>(run)) {
    EXPECT_EQ(e->Code(), code);
    EXPECT_EQ(std::string(e->what()), "System Error.  Code: " + std::to_string(code) + ".\r\n" + text);
  }
}

// The program starts in the folder given, found by a path relative to ours;
// a folder that is not there fails the start as the system's chdir does.
TEST(RunRedirected, StartsInTheFolderGiven) {
  const testing::TempDir dir;
  // The temporary folder may be reached through a symbolic link, while a process sees its working
  // directory with links resolved. The canonical form makes the two comparable.
  const std::string folder = std::filesystem::canonical(dir.Path("")).string();
  // The path is relative to the test's own folder. It would lead nowhere if it were looked up only
  // after the child had changed to the given folder.
  std::string relative = std::filesystem::relative(VELMORAN_STANDIN).string();
  if (relative.find('/') == std::string::npos) relative = "./" + relative;  // a path, not a name for PATH
  VectorLineList list;
  RunControl control;
  // All three runs add to the same list, each leaving its folder and an empty entry. The last one
  // names no folder and so must report the test's own.
  EXPECT_EQ(RunRedirectedArguments(Texts{relative, "cwd"}, &list, {}, nullptr, folder), 0U);
  EXPECT_EQ(RunRedirectedStoppable(relative, "cwd", &list, {}, control, folder), 0U);
  EXPECT_EQ(RunRedirectedArguments(Texts{VELMORAN_STANDIN, "cwd"}, &list, {}), 0U);
  EXPECT_EQ(list.lines,
            (Texts{folder, "", folder, "", std::filesystem::current_path().string(), ""}));
  ExpectOsError([&] { RunRedirectedArguments(Texts{VELMORAN_STANDIN}, &list, {}, nullptr, folder + "/gone"); },
                ENOENT, "No such file or directory");
}

// A compiler's standard error shares the output's pipe, so the two keep
// their order, even within a line.
TEST(RunRedirected, CompilerRunsReadStandardErrorInOrder) {
  // The pieces c, d and e come from alternating streams yet must form the single entry "cde". Two
  // separate pipes could not guarantee that order.
  const std::string script = R"(emit a\r\n err b\r\n emit c err d emit e\r\n)";
  VectorLineList list;
  RunControl control;
  EXPECT_EQ(RunRedirectedStoppable(VELMORAN_STANDIN, script, &list, {}, control), 0U);
  // A lone LF ends a line in these runs: x and y become two entries, where the CR rule would have
  // joined them into "xy".
  EXPECT_EQ(RunRedirectedArguments(Texts{VELMORAN_STANDIN, "emit", "x\\n", "err", "y\\n"}, &list, {}), 0U);
  EXPECT_EQ(list.lines, (Texts{"a", "b", "cde", "", "x", "y", ""}));
}

TEST(RunRedirected, ChildStillRunningGives259AndIsReapedLater) {
  // The child keeps running until told to end, however long a busy machine
  // takes to get here.
  const testing::TempDir dir;
  // The file does not exist yet. Creating it later is what lets the child end, so the test decides
  // the moment and does not depend on a sleep being long enough.
  const std::string release = dir.Path("release");
  const auto start = std::chrono::steady_clock::now();
  const Captured c = Capture("emit up\\r\\n linger-until " + release);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(c.exitCode, kStillActive);
  EXPECT_EQ(c.entries, (Texts{"up", ""}));
  // The child has closed its output but lives on, so the run must spend its whole wait on it
  // before giving up. The bound sits a little under five seconds to leave room for timer
  // differences.
  EXPECT_GE(took, 4900ms);
  EXPECT_EQ(::kill(c.process, 0), 0) << "the child was stopped";
  // The run has already returned without the child's status, so something else has to reap it.
  // GoneWithin would keep finding the pid if nobody did.
  dir.Write("release", "");
  EXPECT_TRUE(GoneWithin(c.process, 10s)) << "the child stayed behind as a zombie";
}

TEST(RunRedirected, ReadsUntilTheGrandchildClosesTheOutput) {
  // A pipe reports its end only when every process holding the write end has closed it. "late"
  // would be missing if the run stopped reading as soon as its direct child ended.
  const Captured c = Capture("grandchild 1000");
  EXPECT_EQ(c.entries, (Texts{"early", "late", ""}));
  EXPECT_EQ(c.exitCode, 0U);
}

TEST(RunRedirected, ChildInheritsOnlyItsStandardDescriptors) {
  // Opened without close-on-exec, as code outside our control might.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  // A descriptor without close-on-exec survives both fork and exec, so the stray one would appear
  // as a fourth number if the start did not keep it from the program.
  const Captured c = Capture("fds");
  ::close(stray);
  EXPECT_EQ(c.entries, (Texts{"0", "1", "2", ""}));
}

TEST(RunRedirected, ExecFailuresAreOSErrors) {
  const testing::TempDir dir;
  const std::string noRunBit = dir.Write("tool", "#!/bin/sh\necho hi\n", 0644);
  ExpectOsError([&] { testing::Capture(noRunBit, ""); }, EACCES, "Permission denied");
  // A missing name with an extension such as .bat gets as far as the system and yields its ENOENT.
  // A missing name without one is refused earlier with an InOutError, as the next test shows.
  ExpectOsError([&] { testing::Capture(dir.Path("missing.bat"), ""); }, ENOENT, "No such file or directory");
  // An interpreter that is not there.
  const std::string badInterpreter = dir.Write("script", "#!/velmoran/no/such/shell\n", 0755);
  // The script itself exists and has its run bit; exec reports ENOENT for the interpreter named in
  // its first line.
  ExpectOsError([&] { testing::Capture(badInterpreter, ""); }, ENOENT, "No such file or directory");
}

TEST(RunRedirected, RefusalsAreInOutErrors) {
  const testing::TempDir dir;
  const std::string text = dir.Write("notes.txt", "hello");
  testing::ExpectThrowWithMessage<InOutError>([&] { testing::Capture(text, ""); },
                                              text + " has invalid file extension", "ran a text file");
  EXPECT_THROW(testing::Capture(dir.Path("absent"), ""), InOutError);
}

TEST(RunRedirected, OSErrorMessageText) {
  // Zero means no error number was set, so the text carries no code.
  EXPECT_EQ(OsErrorMessage(0), "A call to an OS function failed");
  EXPECT_EQ(OsErrorMessage(EMFILE), "System Error.  Code: 24.\r\nToo many open files");
}

TEST(RunRedirected, WhatTheCallbackThrowsPassesOnAndNothingLeaks) {
  const int before = testing::CountOpenFds();
  pid_t child = 0;
  // The callback throws at the first line, while the program still has most of its 8000000 bytes
  // to write and may be blocked on a full pipe. The child must be gone and both pipe ends closed
  // even so.
  EXPECT_THROW(RunRedirected(VELMORAN_STANDIN, "repeat 100000 80", nullptr,
                             [&](pid_t p, const std::string&) {
                               child = p;
                               throw std::runtime_error("stop");
                             }),
               std::runtime_error);
  EXPECT_EQ(testing::CountOpenFds(), before);
  EXPECT_TRUE(GoneWithin(child, 5s));
}

// Makes the failure come from the list and not from the callback. Its count stays 0, so there is
// no entry to replace and the first flush has to append.
class ThrowingList final : public LineList {
 public:
  std::size_t Count() const override { return 0; }
  void Append(std::string_view) override { throw std::length_error("full"); }
  void Replace(std::size_t, std::string_view) override {}
};

TEST(RunRedirected, TwoHundredRunsLeaveNoDescriptorOpen) {
  const testing::TempDir dir;
  const std::string noRunBit = dir.Write("tool", "#!/bin/sh\n", 0644);
  const std::string notes = dir.Write("notes.txt", "");
  ThrowingList throwing;
  const int before = testing::CountOpenFds();
  for (int i = 0; i < 200; ++i) {
    try {
      // Forty rounds each of a normal run, a file without a run bit, a missing file, a refused
      // text file and a list that throws. The outcome of a single run is ignored; even one
      // descriptor lost per round on any path would show as forty at the end.
      switch (i % 5) {
        case 0: RunRedirected(VELMORAN_STANDIN, "emit x exit 1", nullptr, {}); break;
        case 1: RunRedirected(noRunBit, "", nullptr, {}); break;
        case 2: RunRedirected(dir.Path("gone.bat"), "", nullptr, {}); break;
        case 3: RunRedirected(notes, "", nullptr, {}); break;
        case 4: RunRedirected(VELMORAN_STANDIN, R"(emit x\r\n)", &throwing, {}); break;
      }
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(testing::CountOpenFds(), before);
}

// System calls that can be made to fail or to be interrupted.
class FaultyOs final : public detail::OsCalls {
 public:
  int pipeFailsAt = -1;  // the n-th pipe fails with EMFILE
  bool nullFails = false;
  bool forkFails = false;
  bool pidfdFails = false;
  bool readFails = false;
  bool interrupt = false;  // every other read, poll and waitpid is interrupted
  std::size_t readAtMost = 0;  // 0: reads take what the pipe holds
  int pipes = 0;
  std::vector<pid_t> reapedLater;

  // The count starts at 0 and is compared before it is raised, so 0 fails the first pipe and -1
  // matches none.
  int Pipe(int fds[2]) override {
    if (pipes++ == pipeFailsAt) return Fail(EMFILE);
    return OsCalls::Pipe(fds);
  }
  int OpenNull() override { return nullFails ? Fail(ENFILE) : OsCalls::OpenNull(); }
  pid_t Fork() override { return forkFails ? Fail(EAGAIN) : OsCalls::Fork(); }
  // The interruption is decided before the real read, so no bytes leave the pipe on an interrupted
  // call and a retry loses nothing.
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    if (Interrupted()) return Fail(EINTR);
    if (readFails) return Fail(EIO);
    return OsCalls::Read(fd, buffer, readAtMost != 0 ? std::min(size, readAtMost) : size);
  }
  // ENOSYS is what a kernel without pidfd_open answers.
  int PidfdOpen(pid_t pid) override { return pidfdFails ? Fail(ENOSYS) : OsCalls::PidfdOpen(pid); }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    return Interrupted() ? Fail(EINTR) : OsCalls::Poll(fds, count, timeoutMs);
  }
  pid_t WaitPid(pid_t pid, int* status, int options) override {
    return Interrupted() ? Fail(EINTR) : OsCalls::WaitPid(pid, status, options);
  }
  // Notes the pid and still hands it on, so the test can see the call without leaving a zombie.
  void ReapLater(pid_t pid) noexcept override {
    reapedLater.push_back(pid);
    OsCalls::ReapLater(pid);
  }

 private:
  // Fails the way a system call does, with -1 as the result and the reason in errno.
  static int Fail(int error) {
    errno = error;
    return -1;
  }
  // The first call is interrupted, the second goes through, and so on. Read, Poll and WaitPid
  // share the one flag, so an immediate retry of the same call succeeds.
  bool Interrupted() { return interrupt && (flip_ = !flip_); }
  bool flip_ = false;
};

Captured CaptureWith(FaultyOs& os, const std::string& params) {
  Captured c;
  VectorLineList list;
  c.exitCode = detail::RunRedirectedWith(os, SystemLaunchHost(), VELMORAN_STANDIN, params, &list, {});
  c.entries = list.lines;
  return c;
}

TEST(RunRedirectedFaults, InterruptedCallsAreRetried) {
  FaultyOs os;
  os.interrupt = true;
  const Captured c = CaptureWith(os, R"(repeat 2000 80 emit end\r\n exit 9)");
  // 2000 lines, "end" and the closing empty entry make 2002. A piece lost or taken twice around an
  // interruption would change the count or move "end" from index 2000.
  EXPECT_EQ(c.entries.size(), 2002U);
  EXPECT_EQ(c.entries[2000], "end");
  EXPECT_EQ(c.exitCode, 9U);
}

TEST(RunRedirectedFaults, WaitsWithoutPidfds) {
  FaultyOs os;
  os.pidfdFails = true;
  EXPECT_EQ(CaptureWith(os, R"(emit a\r\n exit 4)").exitCode, 4U);
}

TEST(RunRedirectedFaults, ChildStillRunningGoesToTheReaperOfTheSeam) {
  FaultyOs os;
  pid_t child = 0;
  VectorLineList list;
  // Alive past the run's wait, however slow the machine, until released.
  const testing::TempDir dir;
  // The short wait of 50 ms replaces the default so that the run gives up on the child quickly.
  const std::uint32_t code = detail::RunRedirectedWith(
      os, SystemLaunchHost(), VELMORAN_STANDIN, "emit up\\r\\n linger-until " + dir.Path("release"), &list,
      [&](pid_t p, const std::string&) { child = p; }, 50ms);
  EXPECT_EQ(code, kStillActive);
  EXPECT_EQ(os.reapedLater, std::vector<pid_t>{child});
  dir.Write("release", "");
  EXPECT_TRUE(GoneWithin(child, 10s)) << "the child stayed behind as a zombie";

  FaultyOs ended;
  CaptureWith(ended, "exit 3");
  EXPECT_TRUE(ended.reapedLater.empty()) << "an ended child is reaped by the run itself";
}

TEST(RunRedirectedFaults, FailedReadEndsTheOutput) {
  FaultyOs os;
  os.readFails = true;
  const Captured c = CaptureWith(os, R"(emit a\r\n exit 5)");
  // The read error counts as the end of the output: nothing was received, so only the closing
  // empty entry remains, and the exit code is still collected.
  EXPECT_EQ(c.entries, (Texts{""}));
  EXPECT_EQ(c.exitCode, 5U);
}

// Output past the limit stops the run also when a read ends exactly at the
// limit and the next one brings more (whole 80-byte reads against 800).
TEST(RunRedirectedFaults, OutputPastTheLimitStopsWhenAReadEndsAtIt) {
  FaultyOs os;
  os.readAtMost = 80;
  RunControl control;
  control.SetOutputLimit(800);
  VectorLineList list;
  // Ten reads of 80 bytes reach 800 exactly, which alone is no excess; the eleventh brings the
  // byte that passes the limit. The ten full lines and the empty entry make 11. The exit code is
  // not checked, because 1600 bytes fit in a pipe and the program may have ended before the stop
  // reaches it.
  detail::RunRedirectedWith(os, SystemLaunchHost(), VELMORAN_STANDIN, "repeat 20 80", &list, {},
                            std::chrono::seconds(5), &control);
  EXPECT_TRUE(control.OutputLimitReached());
  EXPECT_TRUE(control.StopRequested());
  EXPECT_EQ(list.lines.size(), 11U);
}

TEST(RunRedirectedFaults, StartFailuresCloseEverything) {
  struct Case {
    const char* name;
    std::function<void(FaultyOs&)> arrange;
    int code;
  };
  // Each case fails with different descriptors already open: a failed second pipe must close both
  // ends of the first, and a failed fork must close all that was opened for the child.
  const Case cases[] = {
      {"first pipe", [](FaultyOs& os) { os.pipeFailsAt = 0; }, EMFILE},
      {"second pipe", [](FaultyOs& os) { os.pipeFailsAt = 1; }, EMFILE},
      {"/dev/null", [](FaultyOs& os) { os.nullFails = true; }, ENFILE},
      {"fork", [](FaultyOs& os) { os.forkFails = true; }, EAGAIN},
  };
  const int before = testing::CountOpenFds();
  for (const Case& c : cases) {
    FaultyOs os;
    c.arrange(os);
    if (const auto e = testing::CatchError<OsError>([&] { CaptureWith(os, ""); }, c.name)) {
      EXPECT_EQ(e->Code(), c.code) << c.name;
      EXPECT_EQ(std::string(e->what()), OsErrorMessage(c.code)) << c.name;
    }
    // Counted after each case, so a leak is reported under the name of the step that caused it.
    EXPECT_EQ(testing::CountOpenFds(), before) << c.name;
  }
}

}  // namespace
}  // namespace velmoran::console
